#ifndef CFGVIEWTABLEDIALOG_H
#define CFGVIEWTABLEDIALOG_H

#include <QDialog>
#include <QPointer>
#include <QStringList>

class TableView;
class QCheckBox;

// Lists the columns of a TableView as check boxes; a click shows or hides
// the column. Once the view is gone the boxes are disabled.
class CfgViewTableDialog : public QDialog
{
    Q_OBJECT

public:
    CfgViewTableDialog(QWidget* parent, const QPointer<TableView>& view, const QList<QString>& columnNames);

    const QList<QCheckBox*>& columnCheckBoxes() const { return m_checkBoxes; }

public slots:
    void clickColumnVisisble();

private:
    void disableColumns();

    QPointer<TableView> m_view;
    QStringList m_columnNames;
    QList<QCheckBox*> m_checkBoxes;
};

#endif // CFGVIEWTABLEDIALOG_H
