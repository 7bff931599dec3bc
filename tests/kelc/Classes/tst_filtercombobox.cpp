/*
 * Tests the filter combo box, whose text is a list of names joined by semicolons, together with
 * its popup, its list models and the helpers that turn such a text into ids. Opening the popup
 * emits popup(), on which the tests tell the model which ids are present; rows with other ids get
 * a zero size hint and so vanish from the list. Ticks live in the model as names and reach the
 * box's text through the OK button or a click on a row. Small local models and table rows stand in
 * for real data, and the size tests work from exact numbers.
 */
#include <QtTest>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QPushButton>
#include <QToolButton>

#include "ComboBox.h"
#include "FilterAbstractItemModel.h"
#include "FilterComboBox.h"
#include "FilterListModels.h"
#include "NameToIds.h"
#include "StaticTableModel.h"

namespace {

// Names with ids; every present row is rowHeight high when one is given.
class NameListModel : public FilterAbstractItemModel
{
public:
    // A rowHeight of 0 leaves the height of present rows to the view; the size tests pass a fixed
    // height so that their results do not depend on the font.
    NameListModel(const QList<QPair<int, QString>>& rows, int rowHeight = 0, QObject* parent = nullptr)
        : FilterAbstractItemModel(parent), m_rows(rows), m_rowHeight(rowHeight)
    {
        // The base class keeps the titles, and headerData is expected to return this one for
        // column 0.
        m_columnTitles.append(QStringLiteral("Название"));
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_rows.size();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // An invalid index has row -1 and ends here as well, before m_rows is read.
        if (index.row() < 0 || index.row() >= m_rows.size())
            return QVariant();
        const auto& row = m_rows.at(index.row());
        if (role == Qt::SizeHintRole) {
            // sizeHintForId gives a valid zero size for an id that is not present and an invalid
            // value for a present one. Only the second may be replaced: with rowHeight 20 a
            // present row becomes 100 by 20, while an absent row must stay at zero or it would
            // show up in the popup.
            const QVariant hint = sizeHintForId(row.first);
            return hint.isValid() || m_rowHeight <= 0 ? hint : QVariant(QSize(100, m_rowHeight));
        }
        if (role == Qt::DisplayRole && index.column() == 0)
            return row.second;
        // The remaining roles, the check state among them, are answered by the class under test,
        // so this model supplies nothing but names and heights.
        return FilterAbstractItemModel::data(index, role);
    }

private:
    QList<QPair<int, QString>> m_rows;
    int m_rowHeight;
};

// Ids run from 1 to count and match the names, so id 3 is "N3" in row 2. A count of 0 gives an
// empty list.
QList<QPair<int, QString>> numberedRows(int count)
{
    QList<QPair<int, QString>> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({i, QStringLiteral("N%1").arg(i)});
    return rows;
}

// Both ends are included; the list is empty when from is greater than to.
QList<int> ids(int from, int to)
{
    QList<int> list;
    for (int i = from; i <= to; ++i)
        list.append(i);
    return list;
}

// The match is exact, so BETA has to be asked for in capitals. With no match, value(0) gives an
// invalid index instead of reading past an empty list.
QModelIndex rowNamed(const QAbstractItemModel* model, const QString& name)
{
    const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
    return found.value(0);
}

// A combo box over Alpha, BETA, Gamma, its popup open.
struct OpenPopup
{
    QWidget window;
    // Owned by window through the parent, so it is not deleted separately.
    FilterComboBox* combo = new FilterComboBox(&window);
    NameListModel model{{{1, "Alpha"}, {2, "BETA"}, {3, "Gamma"}}, 20};

    explicit OpenPopup(const QString& text = QString())
    {
        combo->setModel(&model);
        // Set before the popup opens, because opening is the moment at which the names in the text
        // become ticks.
        combo->setText(text);
        // Has to be connected before showPopup(), which emits the signal. Without present ids the
        // rows would have no height, and releaseOnRow would have no area to aim at.
        QObject::connect(combo, &FilterComboBox::popup, [this] { model.setPresentIds({1, 2, 3}); });
        window.resize(300, 100);
        window.show();
        combo->showPopup();
    }
    FilterComboBoxContainer* popup() const { return combo->popupWidget(); }

    // Sends only the release, which is what the list reacts to here. x is counted from the left
    // edge of the viewport and decides between check box and text; y is the middle of the named
    // row.
    void releaseOnRow(const QString& name, int x)
    {
        FilterListView* view = popup()->listView();
        const QRect rect = view->visualRect(rowNamed(&model, name));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, rect.center().y()));
    }
};

// Works for any table row type with an id and a name; its other fields keep their defaults.
template<class Row>
Row row(int id, const QString& name)
{
    Row r;
    r.id = id;
    r.name = name;
    return r;
}

} // namespace

using NamesToIds = QList<int> (*)(const QString&, const StaticTableModel*);
// Lets the helper functions be a column of test data. The macro has to stand outside every
// namespace, which is why the alias is declared out here too.
Q_DECLARE_METATYPE(NamesToIds)

class TestFilterComboBox : public QObject
{
    Q_OBJECT

private slots:
    // An empty text means no names at all, whereas a plain split would give one empty name. Once
    // there is a separator, empty parts count: ";" is two empty names.
    void checkedTextSplits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("one") << "a" << QStringList{"a"};
        QTest::newRow("empty part kept") << "a;;b" << QStringList{"a", "", "b"};
        QTest::newRow("separator only") << ";" << QStringList{"", ""};
    }

    void checkedTextSplits()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        NameListModel model({});
        model.setCheckedText(text);
        QCOMPARE(model.checkedNames(), names);
        // Joining the names again must give the very same text, empty parts included.
        QCOMPARE(model.checkedText(), text);
    }

    // Looking up a tick ignores case, while removing a name compares it exactly.
    void checkStatesIgnoreCaseButUncheckingDoesNot()
    {
        NameListModel model({{1, "Alpha"}, {2, "BETA"}, {3, "Gamma"}});
        model.setCheckedText(QStringLiteral("alpha;beta"));
        auto state = [&](int row) { return model.index(row, 0).data(Qt::CheckStateRole).toInt(); };
        QCOMPARE(state(0), int(Qt::Checked));
        QCOMPARE(state(1), int(Qt::Checked));
        QCOMPARE(state(2), int(Qt::Unchecked));

        // The stored name is "beta": unchecking BETA finds nothing to remove.
        QVERIFY(model.setData(model.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(state(1), int(Qt::Checked));

        // Ticking does not ask whether the name is there already, so two ticks store Gamma twice.
        // One untick then removes both copies.
        QVERIFY(model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(model.checkedText(), QStringLiteral("alpha;beta;Gamma;Gamma"));
        QVERIFY(model.setData(model.index(2, 0), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(model.checkedText(), QStringLiteral("alpha;beta"));

        // Other roles are accepted and ignored.
        QVERIFY(model.setData(model.index(0, 0), QStringLiteral("x"), Qt::EditRole));
        QCOMPARE(model.checkedText(), QStringLiteral("alpha;beta"));
        QVERIFY(!model.index(0, 0).data(Qt::ToolTipRole).isValid());
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Название"));
        QVERIFY(!model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
    }

    // The expected heights fit 48 plus, for each present row, its height and 2 more: three rows of
    // 20 give 48 + 3 * 22 = 114, two give 92. Thirty such rows are counted as twenty, 48 + 20 * 22
    // = 488, and cut to 400.
    void popupHeight_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<int>("height");

        QTest::newRow("no present ids") << 10 << 20 << QList<int>() << 48;
        QTest::newRow("three rows") << 3 << 20 << ids(1, 3) << 114;
        QTest::newRow("two of ten present") << 10 << 20 << QList<int>{3, 7} << 92;
        QTest::newRow("thirty rows, capped") << 30 << 20 << ids(1, 30) << 400;
        // Rows of 10 keep the total below 400, so this case shows the row limit by itself: 48 + 20
        // * 12 = 288, where all 25 rows would give 348.
        QTest::newRow("twenty rows counted at most") << 25 << 10 << ids(1, 25) << 288;
        // Ids that match no row add nothing, so the result equals that of an empty list.
        QTest::newRow("ids absent from the table") << 5 << 20 << QList<int>{40, 41} << 48;
    }

    void popupHeight()
    {
        QFETCH(int, rows);
        QFETCH(int, rowHeight);
        QFETCH(QList<int>, present);
        QFETCH(int, height);
        NameListModel model(numberedRows(rows), rowHeight);
        model.setPresentIds(present);
        FilterListView view;
        view.setModel(&model);
        // The view is not shown; the height has to come from the model's size hints alone.
        QCOMPARE(FilterComboBox::popupHeight(&view), height);
    }

    // Below the edit the popup starts at anchor y + 30; above it, it ends at anchor y, so 770 -
    // 300 = 470.
    void popupGeometry_data()
    {
        QTest::addColumn<QPoint>("anchor");
        QTest::addColumn<int>("height");
        QTest::addColumn<QRect>("geometry");

        // Screen 1000 high, line edit 30 high, popup 250 wide.
        QTest::newRow("below") << QPoint(10, 100) << 300 << QRect(10, 130, 250, 300);
        // The top is at 730 and 300 would run off the screen. The height becomes 1000 - 730 - 40 =
        // 230, which leaves 40 free at the bottom.
        QTest::newRow("below, cut by the screen") << QPoint(10, 700) << 300 << QRect(10, 730, 250, 230);
        // This case and the next mark the border: 1000 - 769 - 30 = 201 left under the edit still
        // puts the popup below, and 200 left puts it above.
        QTest::newRow("just enough room below") << QPoint(10, 769) << 114 << QRect(10, 799, 250, 114);
        QTest::newRow("above") << QPoint(10, 770) << 300 << QRect(10, 470, 250, 300);
        QTest::newRow("above, small") << QPoint(10, 900) << 48 << QRect(10, 852, 250, 48);
    }

    void popupGeometry()
    {
        QFETCH(QPoint, anchor);
        QFETCH(int, height);
        QFETCH(QRect, geometry);
        QCOMPARE(FilterComboBox::popupGeometry(anchor, 30, 250, height, 1000), geometry);
    }

    void popupShowsOnlyPresentRows()
    {
        MoxRootModel root;
        MoxTModelPtr<StaticTableModel> tables(&root, QStringLiteral("staticTableModel"));
        OrgTable* orgs = tables->orgTableModel->table();
        for (int id = 1; id <= 10; ++id)
            orgs->append(row<OrgTableRow>(id, QStringLiteral("Org %1").arg(id)));

        QWidget window;
        auto* combo = new FilterComboBox(&window);
        // The model is a child of the combo box, which the window owns, so neither needs deleting
        // here.
        auto* model = new OrgListViewModel(combo, tables->orgTableModel);
        combo->setModel(model);
        QSignalSpy popups(combo, &FilterComboBox::popup);
        // The model is the context object, so the connection ends with it and the lambda cannot be
        // called with a dead pointer.
        connect(combo, &FilterComboBox::popup, model, [model] { model->setPresentIds({3, 7}); });
        window.show();
        combo->showPopup();

        QCOMPARE(popups.count(), 1);
        FilterListView* view = combo->popupWidget()->listView();
        QStringList shown;
        // All ten rows stay in the model; a row counts as shown when its size hint has a height
        // above 0.
        for (int r = 0; r < model->rowCount(); ++r) {
            if (view->sizeHintForIndex(model->index(r, 0)).height() > 0)
                shown << model->index(r, 0).data().toString();
        }
        QCOMPARE(shown, (QStringList{"Org 3", "Org 7"}));
        QVERIFY(combo->popupWidget()->isVisible());
        // The popup must cover at least the edit and both buttons beside it.
        QVERIFY(combo->popupWidget()->width()
                >= combo->lineEdit()->width() + combo->clearButton()->width() + combo->dropButton()->width());
        QCOMPARE(combo->popupWidget()->height(), FilterComboBox::popupHeight(view));
    }

    // Squeezed by its window, the box still has room for its whole text (up
    // to MaxTextWidth) and for the widest of its names.
    void boxIsAsWideAsItsText_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mustFit");
        const QString longName = QStringLiteral("Зайцева Наталья Дмитриевна");
        // With no names and no text a minimum width remains, tested with two characters fewer than
        // MinTextChars.
        QTest::newRow("empty") << QStringList() << QString() << QString(FilterComboBox::MinTextChars - 2, QLatin1Char('x'));
        // The text is empty here, so the width can only come from the longer of the two names.
        QTest::newRow("widest name") << QStringList{"Внедрение", "Сопровождение"} << QString()
                                     << QStringLiteral("Сопровождение");
        QTest::newRow("text") << QStringList{"Внедрение"} << longName << longName;
        QTest::newRow("two names") << QStringList{"Внедрение"} << "Внедрение;Сопровождение"
                                   << "Внедрение;Сопровождение";
    }
    void boxIsAsWideAsItsText()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, text);
        QFETCH(QString, mustFit);
        QList<QPair<int, QString>> rows;
        for (const QString& name : names)
            rows.append({rows.size() + 1, name});
        NameListModel model(rows);

        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("Исполнитель"), &window));
        auto* combo = new FilterComboBox(&window);
        layout->addWidget(combo);
        combo->setModel(&model);
        combo->setText(text);
        // Asks for far less than the contents need. The layout holds the window at its minimum
        // size, so the box ends up at its own minimum width, which is what is being measured.
        window.resize(40, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QLineEdit* edit = combo->lineEdit();
        // Room for text: QLineEdit's size hint is 17 'x' and its margins.
        const QFontMetrics metrics = edit->fontMetrics();
        const int margins = edit->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
        // Edit width less its margins, so that it can be compared directly with the width of the
        // text.
        const int room = edit->width() - margins;
        QVERIFY2(room >= metrics.horizontalAdvance(mustFit),
                 qPrintable(QStringLiteral("%1 < %2").arg(room).arg(metrics.horizontalAdvance(mustFit))));
        QCOMPARE(combo->text(), text);
    }

    void longTextsScrollInsteadOfWidening()
    {
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* combo = new FilterComboBox(&window);
        layout->addWidget(combo);
        // Far wider than MaxTextWidth, so the limit has to take effect.
        combo->setText(QString(300, QLatin1Char('W')));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(combo->lineEdit()->width() >= FilterComboBox::MaxTextWidth);
        // The 150 leaves space for the buttons and frames; the rest of the text must not widen the
        // box.
        QVERIFY(combo->minimumSizeHint().width() < FilterComboBox::MaxTextWidth + 150);
    }

    // The popup is as wide as its longest shown name and its buttons, even
    // below a narrow box, and stays on the screen.
    void popupIsAsWideAsItsNames()
    {
        const QString longName = QStringLiteral("Александрова-Преображенская Анастасия Владимировна");
        // The third name is much the longest, but its id is not among those made present below, so
        // it must not affect the width.
        NameListModel model({{1, "Внедрение"}, {2, longName}, {3, QString(500, QLatin1Char('W'))}});
        QWidget window;
        auto* combo = new FilterComboBox(&window);
        combo->setModel(&model);
        connect(combo, &FilterComboBox::popup, &model, [&model] { model.setPresentIds({1, 2}); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        combo->showPopup();
        FilterComboBoxContainer* popup = combo->popupWidget();
        QVERIFY(popup->isVisible());
        const int nameWidth = popup->listView()->fontMetrics().horizontalAdvance(longName);
        // The names start to the right of the check box, so its zone is added to the width of the
        // text.
        QVERIFY2(popup->width() >= nameWidth + FilterListView::CheckBoxZoneWidth,
                 qPrintable(QStringLiteral("%1 < %2").arg(popup->width()).arg(nameWidth)));
        // The hidden 500-character row does not count.
        QVERIFY(popup->width() < nameWidth + 200);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(screen.contains(popup->geometry().topLeft()) && popup->geometry().right() <= screen.right());
        // Wide names must not be the only thing counted: a button squeezed below its minimum would
        // have its caption cut.
        for (QPushButton* button : popup->findChildren<QPushButton*>())
            QVERIFY2(button->width() >= button->minimumSizeHint().width(), qPrintable(button->text()));
        popup->close();
    }

    void listModelFollowsItsTable()
    {
        MoxRootModel root;
        MoxTModelPtr<StaticTableModel> tables(&root, QStringLiteral("staticTableModel"));
        UserTableRow user;
        user.id = 4;
        user.name = QStringLiteral("Иван Петров");
        user.login = QStringLiteral("ivan");
        tables->userTableModel->table()->append(user);

        FilterComboBox combo;
        UserListViewModel model(&combo, tables->userTableModel);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Иван Петров"));
        QCOMPARE(model.index(0, 0).data(Qt::EditRole).toString(), QStringLiteral("Иван Петров"));
        // No ids have been made present yet, so the row exists in the model but has a zero size.
        // After setPresentIds the hint turns invalid and the view chooses the height.
        QCOMPARE(model.index(0, 0).data(Qt::SizeHintRole).toSize(), QSize(0, 0));
        model.setPresentIds({4});
        QVERIFY(!model.index(0, 0).data(Qt::SizeHintRole).isValid());
        QCOMPARE(model.index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(!model.index(5, 0).data().isValid());

        // The list model outlives the table it reads from and must then report no rows instead of
        // using the deleted table.
        tables.deleteModel();
        QCOMPARE(model.rowCount(), 0);
    }

    void showingThePopupChecksTheNamesOfTheText()
    {
        OpenPopup p(QStringLiteral("alpha;gamma"));
        // The names are kept as they were typed, in lower case; Gamma is still ticked because the
        // lookup ignores case.
        QCOMPARE(p.model.checkedNames(), (QStringList{"alpha", "gamma"}));
        QCOMPARE(p.model.index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }

    void okJoinsCheckedNamesInCheckingOrder()
    {
        OpenPopup p;
        // Created after the popup has opened, so it counts only what the OK button causes.
        QSignalSpy texts(p.combo, &FilterComboBox::editTextChanged);
        // Gamma is ticked first although it is the last row, so the result shows checking order
        // and not row order.
        p.model.setData(rowNamed(&p.model, "Gamma"), Qt::Checked, Qt::CheckStateRole);
        p.model.setData(rowNamed(&p.model, "Alpha"), Qt::Checked, Qt::CheckStateRole);
        // Takes the first push button that is a direct child of the popup; the caption check
        // guards against a changed order of the buttons.
        auto* ok = p.popup()->findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("ОК"));
        ok->click();
        QCOMPARE(p.combo->text(), QStringLiteral("Gamma;Alpha"));
        QVERIFY(!p.popup()->isVisible());
        // A text of two names is set in one step and announced once, not once for each name.
        QCOMPARE(texts.count(), 1);
        QCOMPARE(texts.at(0).at(0).toString(), QStringLiteral("Gamma;Alpha"));
    }

    // With at most one name ticked, a click on a row's text picks that name alone and closes the
    // popup. With two ticked the same click changes nothing, so a longer selection is not lost by
    // accident. At x = 10 the release falls on the check box, at 60 on the text.
    void clickOnRowText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("x");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<bool>("stillOpen");

        QTest::newRow("nothing checked") << "" << 60 << "Gamma" << false;
        QTest::newRow("one checked") << "Alpha" << 60 << "Gamma" << false;
        QTest::newRow("two checked") << "Alpha;BETA" << 60 << "Alpha;BETA" << true;
        // The popup stays open and the box keeps its text, since a tick is written back only by
        // the OK button.
        QTest::newRow("on the check box") << "Alpha" << 10 << "Alpha" << true;
    }

    void clickOnRowText()
    {
        QFETCH(QString, text);
        QFETCH(int, x);
        QFETCH(QString, textAfter);
        QFETCH(bool, stillOpen);
        OpenPopup p(text);
        QVERIFY(p.popup()->isVisible());
        p.releaseOnRow(QStringLiteral("Gamma"), x);
        QCOMPARE(p.combo->text(), textAfter);
        QCOMPARE(p.popup()->isVisible(), stillOpen);
    }

    void closingLeavesTheText()
    {
        OpenPopup p(QStringLiteral("Alpha"));
        // This tick is made and then abandoned: neither Escape nor a press outside may carry it
        // into the text.
        p.model.setData(rowNamed(&p.model, "Gamma"), Qt::Checked, Qt::CheckStateRole);
        QTest::keyClick(p.popup(), Qt::Key_Escape);
        QVERIFY(!p.popup()->isVisible());
        QCOMPARE(p.combo->text(), QStringLiteral("Alpha"));

        p.combo->showPopup();
        QVERIFY(p.popup()->isVisible());
        // A press outside the popup closes it too.
        QTest::mousePress(p.popup(), Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
        QVERIFY(!p.popup()->isVisible());
        QCOMPARE(p.combo->text(), QStringLiteral("Alpha"));
    }

    void dropButtonPressClosesWithoutReopening()
    {
        OpenPopup p;
        QVERIFY(p.popup()->isVisible());
        QToolButton* drop = p.combo->dropButton();
        // An open popup receives mouse presses that land elsewhere too, so the press goes to the
        // popup with the button's position in the popup's own coordinates.
        const QPoint onDrop = p.popup()->mapFromGlobal(drop->mapToGlobal(drop->rect().center()));
        QTest::mousePress(p.popup(), Qt::LeftButton, Qt::NoModifier, onDrop);
        QVERIFY(!p.popup()->isVisible());
        // The press is not handed on to the button, so it does not reopen.
        QVERIFY(p.popup()->testAttribute(Qt::WA_NoMouseReplay));

        // A real click on the button must still open the popup, and opening has to clear the
        // attribute again; otherwise later presses outside would go on being swallowed.
        QTest::mouseClick(drop, Qt::LeftButton);
        QVERIFY(p.popup()->isVisible());
        QVERIFY(!p.popup()->testAttribute(Qt::WA_NoMouseReplay));
    }

    void clearButtonEmptiesTheText()
    {
        FilterComboBox combo;
        combo.setText(QStringLiteral("x;y"));
        QSignalSpy texts(&combo, &FilterComboBox::editTextChanged);
        combo.clearButton()->click();
        QCOMPARE(combo.text(), QString());
        // Two names are removed with a single change signal.
        QCOMPARE(texts.count(), 1);
        QCOMPARE(combo.clearButton()->size(), QSize(18, 22));
    }

    void comboBoxReadOnly_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::newRow("not editable") << false;
        QTest::newRow("editable") << true;
    }

    void comboBoxReadOnly()
    {
        QFETCH(bool, editable);
        ComboBox box;
        box.setEditable(editable);
        box.setReadOnly(true);
        // The second call must change nothing. The first makes a plain box editable in order to
        // show a read-only line edit; if the second saved the state again, it would remember
        // "editable", and the box would not return to its former state below.
        box.setReadOnly(true);
        QVERIFY(box.isReadOnly());
        QVERIFY(box.isEditable());
        QVERIFY(box.lineEdit()->isReadOnly());
        QVERIFY(!box.styleSheet().isEmpty());

        box.setReadOnly(false);
        QVERIFY(!box.isReadOnly());
        QCOMPARE(box.isEditable(), editable);
        QCOMPARE(box.styleSheet(), QString());
        // A box that is not editable has no line edit, so the check applies only to the other
        // case.
        if (editable)
            QVERIFY(!box.lineEdit()->isReadOnly());
    }

    // Each row names a helper, a text and the ids expected from the tables filled in namesToIds.
    // The helpers differ in whether they take the first matching row or all of them, in which
    // field they compare and in whether group names come before rows.
    void namesToIds_data()
    {
        QTest::addColumn<NamesToIds>("helper");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("ids");

        // X and x both find row 5, so the id appears twice; the empty part and the unknown Y give
        // nothing.
        QTest::newRow("org: first row, repeats and case") << NamesToIds(orgNamesToIds) << "X;;Y;x"
                                                          << QList<int>{5, 5};
        QTest::newRow("org: empty text") << NamesToIds(orgNamesToIds) << "" << QList<int>();
        QTest::newRow("region: first of two") << NamesToIds(regionNamesToIds) << "north"
                                              << QList<int>{21};
        // Both spellings of Minsk are taken, ids 1 and 2, and then Brest with 3, unlike the region
        // helper, which stops at the first match.
        QTest::newRow("city: every row") << NamesToIds(cityNamesToIds) << "minsk;Brest"
                                         << QList<int>{1, 2, 3};
        QTest::newRow("user: by name, not login") << NamesToIds(userNamesToIds) << "ivan;Иван Петров"
                                                  << QList<int>{40};
        // The second name is also that of row 10, but the group wins and gives -3.
        QTest::newRow("task state: groups") << NamesToIds(taskStateNamesToIds)
                                            << QStringLiteral("Открытые;В работе") << QList<int>{-1, -3};
        QTest::newRow("task state: empty parts skipped") << NamesToIds(taskStateNamesToIds)
                                                         << QStringLiteral(";новая;") << QList<int>{11};
        // In lower case the name is no longer a group, so the row search, which ignores case,
        // finds row 10.
        QTest::newRow("task state: group names in exact case")
            << NamesToIds(taskStateNamesToIds) << QStringLiteral("в работе") << QList<int>{10};
        // Issue states know just the first of these names as a group; the second falls through to
        // row 10.
        QTest::newRow("issue state: one group") << NamesToIds(issueStateNamesToIds)
                                                << QStringLiteral("Открытые;В работе") << QList<int>{-1, 10};
        QTest::newRow("settlements: by user name") << NamesToIds(settlementsNamesToIds) << "petrov"
                                                   << QList<int>{70};
    }

    void namesToIds()
    {
        QFETCH(NamesToIds, helper);
        QFETCH(QString, text);
        QFETCH(QList<int>, ids);

        MoxRootModel root;
        MoxTModelPtr<StaticTableModel> tables(&root, QStringLiteral("staticTableModel"));
        tables->orgTableModel->table()->append(row<OrgTableRow>(5, "X"));
        tables->orgTableModel->table()->append(row<OrgTableRow>(6, "Z"));
        tables->regionTableModel->table()->append(row<RegionTableRow>(21, "North"));
        // Differs from row 21 only in case and has to come after it, since the region case expects
        // the first match.
        tables->regionTableModel->table()->append(row<RegionTableRow>(22, "NORTH"));
        tables->cityTableModel->table()->append(row<CityTableRow>(1, "Minsk"));
        tables->cityTableModel->table()->append(row<CityTableRow>(2, "MINSK"));
        tables->cityTableModel->table()->append(row<CityTableRow>(3, "Brest"));
        tables->taskStateTableModel->table()->append(row<TaskStateTableRow>(10, QStringLiteral("В работе")));
        tables->taskStateTableModel->table()->append(row<TaskStateTableRow>(11, QStringLiteral("Новая")));
        UserTableRow user = row<UserTableRow>(40, QStringLiteral("Иван Петров"));
        user.login = QStringLiteral("ivan");
        tables->userTableModel->table()->append(user);
        SettlementsTableRow settlement;
        settlement.id = 70;
        settlement.userName = QStringLiteral("Petrov");
        tables->settlementsTableModel->table()->append(settlement);

        QCOMPARE(helper(text, tables.typed()), ids);
    }

    void namesToIdsWithoutTables()
    {
        QCOMPARE(orgNamesToIds(QStringLiteral("X")), QList<int>());
        // Group names need no table, so -1 is still found without one, while the ordinary name x
        // gives nothing.
        QCOMPARE(taskStateNamesToIds(QStringLiteral("Открытые;x")), QList<int>{-1});
    }
};

// Creates the widget application that the boxes and popups need, then runs the private slots in
// the order of their declaration.
QTEST_MAIN(TestFilterComboBox)
#include "tst_filtercombobox.moc"
