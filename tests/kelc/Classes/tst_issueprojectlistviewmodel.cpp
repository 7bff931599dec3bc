/*
 * Checks that the project list model mirrors a shared project table and hides projects by giving
 * their rows a zero size hint. The table is filled first, the model is built over it, and later
 * changes to the table or to the present ids must show without building the model again.
 */
#include "FilterComboBox.h"
#include "FilterListModels.h"
#include "StaticTableModel.h"

#include <QtTest>

namespace {
// Sets just the id, which setPresentIds matches, and the name, which the list shows.
IssueProjectTableRow project(int id, const QString& name)
{
    IssueProjectTableRow row;
    row.id = id;
    row.name = name;
    return row;
}
} // namespace

class TestIssueProjectListViewModel : public QObject
{
    Q_OBJECT
private slots:
    void followsTheProjectTable()
    {
        MoxRootModel root;
        MoxTModelPtr<StaticTableModel> tables(&root, QStringLiteral("staticTableModel"));
        IssueProjectTable* projects = tables->issueProjectTableModel->table();
        projects->append(project(3, QStringLiteral("Внедрение")));
        projects->append(project(5, QStringLiteral("Обучение")));

        FilterComboBox combo;
        IssueProjectListViewModel model(&combo, tables->issueProjectTableModel);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Название"));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("Обучение"));
        QCOMPARE(model.index(1, 0).data(Qt::EditRole).toString(), QStringLiteral("Обучение"));

        // No present ids: every line hidden; present 3: only project 3 shows.
        QCOMPARE(model.index(0, 0).data(Qt::SizeHintRole).toSize(), QSize(0, 0));
        model.setPresentIds({3});
        // An invalid size hint leaves the row at its normal height. Hidden rows stay in the model,
        // so row numbers keep matching the table.
        QVERIFY(!model.index(0, 0).data(Qt::SizeHintRole).isValid());
        QCOMPARE(model.index(1, 0).data(Qt::SizeHintRole).toSize(), QSize(0, 0));

        // The table changes under it.
        projects->append(project(7, QStringLiteral("Архив")));
        QCOMPARE(model.rowCount(), 3);
        // Row 5 lies past the three rows, so asking for it must give an invalid value instead of
        // reading beyond the table.
        QVERIFY(!model.index(5, 0).data().isValid());

        // A model without a table must act as an empty list.
        IssueProjectListViewModel orphan(&combo, MoxTModelPtr<IssueProjectTableModel>());
        QCOMPARE(orphan.rowCount(), 0);
    }
};

QTEST_MAIN(TestIssueProjectListViewModel)
#include "tst_issueprojectlistviewmodel.moc"
