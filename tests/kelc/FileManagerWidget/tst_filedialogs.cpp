/*
 * Drives two dialogs through their named child widgets: FileInfoWidget, which displays a file's
 * properties, and OpenFileDialog, which lets the user pick an open mode or a folder to save to. A
 * test fills a TrasportFileInfo, hands it to the dialog and reads the outcome from labels or from
 * fileInfo(). initTestCase() first sets up the application and a root model with user id 5,
 * against which a file's owner is compared. Where exec() is called, the click or answer that ends
 * it is queued beforehand, because exec() returns only once the dialog closes.
 */
#include <QtTest>

#include "FileInfoWidget.h"
#include "MoxApplication.h"
#include "OpenFileDialog.h"
#include "ShownRuns.h"
#include "ShownText.h"
#include "RootModel.h"
#include "TestApplication.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>

namespace {

// A label that cannot be found gives "<missing>", so the comparison fails with a readable text
// instead of crashing on a null pointer.
QString labelText(QWidget* dialog, const char* name)
{
    auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

} // namespace

class TestFileDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_app.reset(newTestApplication());
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
        // Makes owner 5 the current user and owner 7 somebody else in openModeChoices().
        m_root->dataModel->userId->setValue(5, nullptr);
    }

    void cleanupTestCase()
    {
        m_root.reset();
    }

    void sizes_data()
    {
        QTest::addColumn<qint32>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << QStringLiteral("0 Б");
        QTest::newRow("512") << 512 << QStringLiteral("512 Б");
        QTest::newRow("999") << 999 << QStringLiteral("999 Б");
        QTest::newRow("1000") << 1000 << QStringLiteral("1.00 КБ");
        QTest::newRow("1500") << 1500 << QStringLiteral("1.50 КБ");
        // Units grow in steps of 1000, but from kilobytes on the next unit starts at half its
        // size: 499999 is still 500.00 КБ after rounding, while 500000 becomes 0.50 МБ. Bytes do
        // not follow this and run up to 999.
        QTest::newRow("499999") << 499999 << QStringLiteral("500.00 КБ");
        QTest::newRow("500000") << 500000 << QStringLiteral("0.50 МБ");
        QTest::newRow("500000000") << 500000000 << QStringLiteral("0.50 ГБ");
        // Sizes are unsigned: 3 000 000 000 bytes does not turn negative.
        QTest::newRow("3e9") << qint32(quint32(3000000000u)) << QStringLiteral("3.00 ГБ");
    }

    void sizes()
    {
        QFETCH(qint32, size);
        QFETCH(QString, text);
        // The size travels in a signed field but is read as unsigned: 3 000 000 000 arrives as
        // -1294967296 and must still show as 3.00 ГБ.
        QCOMPARE(FileInfoWidget::sizeText(size), text);
    }

    void propertiesOfAServerFile()
    {
        TrasportFileInfo info;
        info.title = QStringLiteral("Отчёт");
        info.sourcePath = QStringLiteral("Отчёты/2026/отчёт.txt");
        info.cachePath = QStringLiteral("/home/u/.cache/KELC/отчёт.txt");
        info.size = 2520;
        info.created = 1700000000;
        info.modified = 1700000500;
        info.md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
        info.openMode = TrasportFileInfo::OpenReadOnly;
        FileInfoWidget dialog(info);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Гиперсссылка 'Отчёт'"));
        // Slashes in the server path and in the local path are both shown as backslashes.
        QCOMPARE(labelText(&dialog, "labelValueName"), QStringLiteral("Отчёты\\2026\\отчёт.txt"));
        QCOMPARE(labelText(&dialog, "labelValueLocalName"), QStringLiteral("\\home\\u\\.cache\\KELC\\отчёт.txt"));
        QCOMPARE(labelText(&dialog, "labelValueSize"), QStringLiteral("2.52 КБ"));
        // 14 November 2023 22:13:20 UTC: in November in every time zone, and
        // named in Russian whatever the system's locale.
        const QDateTime local = QDateTime::fromSecsSinceEpoch(1700000000).toLocalTime();
        // Day and time depend on the zone of the machine, so they are computed; the month and year
        // are the same in each zone and are written out.
        const QString created = local.toString(QStringLiteral("dd")) + QStringLiteral(" ноября 2023г. ")
            + local.toString(QStringLiteral("hh:mm:ss"));
        QCOMPARE(labelText(&dialog, "labelValueCreateTime"), created);
        // Wrappable as any server text; the breaks are never drawn nor copied.
        QCOMPARE(ShownText::withoutBreaks(labelText(&dialog, "labelValueMd5")), info.md5);
        QCOMPARE(labelText(&dialog, "labelKeyName"), QStringLiteral("Удаленный путь:"));
        auto* readOnly = dialog.findChild<QCheckBox*>(QStringLiteral("checkReadOnly"));
        // The box only reports the mode of the file, so it is ticked but cannot be changed.
        QVERIFY(readOnly && readOnly->isChecked() && !readOnly->isEnabled());
        QCOMPARE(dialog.height(), 220);
        // The server's texts are never markup.
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("labelValueName"))->textFormat(), Qt::PlainText);

        QPushButton* ok = dialog.findChild<QPushButton*>(QStringLiteral("buttonOk"));
        QVERIFY(ok);
        QTimer::singleShot(0, ok, &QPushButton::click);
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    }

    void propertiesOfAWebLinkNotYetLoaded()
    {
        TrasportFileInfo info;
        info.sourcePath = QStringLiteral("https://example.org/a/b.pdf");
        info.openMode = TrasportFileInfo::OpenEdit;
        FileInfoWidget dialog(info);
        // A web address keeps its forward slashes, unlike a file path. The label's text carries
        // break characters for wrapping, which are removed before comparing.
        QCOMPARE(ShownRuns::withoutBreaks(labelText(&dialog, "labelValueName")), info.sourcePath);
        // No cachePath was set above, so the dialog says that the file is not loaded instead of
        // showing an empty path.
        QCOMPARE(labelText(&dialog, "labelValueLocalName"), QStringLiteral("<ещё не загружен>"));
        QVERIFY(!dialog.findChild<QCheckBox*>(QStringLiteral("checkReadOnly"))->isChecked());
    }

    void openModeChoices_data()
    {
        QTest::addColumn<qint32>("projectId");
        QTest::addColumn<qint32>("ownerId");
        QTest::addColumn<bool>("canEdit");
        // A file of a project can be edited whoever owns it; without a project, only the owner may
        // edit.
        QTest::newRow("project") << 3 << 0 << true;
        QTest::newRow("own file") << 0 << 5 << true;
        QTest::newRow("another user's file") << 0 << 7 << false;
    }

    void openModeChoices()
    {
        QFETCH(qint32, projectId);
        QFETCH(qint32, ownerId);
        QFETCH(bool, canEdit);
        TrasportFileInfo info;
        info.projectId = projectId;
        info.ownerId = ownerId;
        OpenFileDialog dialog(nullptr, info);
        // Children of a hidden dialog report themselves as not visible, so the checks below need
        // it shown.
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Открыть файл"));
        QVERIFY(dialog.isModal());
        auto* edit = dialog.findChild<QRadioButton*>(QStringLiteral("radioOpenEdit"));
        auto* readOnly = dialog.findChild<QRadioButton*>(QStringLiteral("radioOpenOnly"));
        auto* save = dialog.findChild<QRadioButton*>(QStringLiteral("radioSave"));
        auto* frame = dialog.findChild<QFrame*>(QStringLiteral("frameSaveView"));
        QVERIFY(edit && readOnly && save && frame);
        QCOMPARE(edit->isVisible(), canEdit);
        // Nothing has been clicked yet, so this is the preset: editing where it is offered,
        // otherwise read-only.
        QCOMPARE(dialog.fileInfo().openMode, canEdit ? 301 : 302);
        QVERIFY(!frame->isVisible());

        save->setChecked(true);
        QVERIFY(frame->isVisible());
        dialog.findChild<QLineEdit*>(QStringLiteral("editFolder"))->setText(QStringLiteral("/tmp/x"));
        // fileInfo() reflects the buttons at the time of the call. With saving chosen, the typed
        // folder is returned in cachePath.
        QCOMPARE(dialog.fileInfo().openMode, 303);
        QCOMPARE(dialog.fileInfo().cachePath, QStringLiteral("/tmp/x"));
        // The radio buttons exclude one another, so this also deselects saving and hides its frame
        // again.
        readOnly->setChecked(true);
        QVERIFY(!frame->isVisible());
        QCOMPARE(dialog.fileInfo().openMode, 302);
    }

    void execReturnsTheChoice()
    {
        TrasportFileInfo info;
        info.projectId = 1;
        OpenFileDialog dialog(nullptr, info);
        QTimer::singleShot(0, &dialog, &QDialog::accept);
        QCOMPARE(dialog.exec(), 1);
        QCOMPARE(dialog.fileInfo().openMode, 301);
        // The same dialog is run a second time, so an earlier acceptance must not leak into the
        // result.
        QTimer::singleShot(0, &dialog, &QDialog::reject);
        QCOMPARE(dialog.exec(), 0);
    }

    void browseResetsTheFolder()
    {
        // value(0) gives an empty string if the system names no such folder, where first() would
        // fail on the empty list.
        const QString documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
        QString started;
        // The chooser is shared by all dialogs, and this one refers to local variables, so it is
        // replaced below before they go out of scope. The empty string it returns stands for a
        // cancelled choice.
        OpenFileDialog::setFolderChooser([&](QWidget*, const QString& start) {
            started = start;
            return QString();
        });
        OpenFileDialog dialog(nullptr, TrasportFileInfo());
        auto* folder = dialog.findChild<QLineEdit*>(QStringLiteral("editFolder"));
        QCOMPARE(folder->text(), documents);
        folder->setText(QStringLiteral("/elsewhere"));
        dialog.slot_showView();
        QCOMPARE(started, documents);
        // The typed "/elsewhere" is gone even though the choice was cancelled: the field goes back
        // to the documents folder, which is also where the chooser started.
        QCOMPARE(folder->text(), documents);

        OpenFileDialog::setFolderChooser([](QWidget*, const QString&) { return QStringLiteral("/chosen"); });
        // Goes through the button this time, which shows that it is connected and that a chosen
        // folder ends up in the field.
        dialog.findChild<QPushButton*>(QStringLiteral("buttonView"))->click();
        QCOMPARE(folder->text(), QStringLiteral("/chosen"));
        OpenFileDialog::setFolderChooser(nullptr);
    }

private:
    // Declared before the model, so on destruction the model goes first and the application after
    // it.
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
};

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
