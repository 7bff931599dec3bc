#ifndef MOXMODELMODIFYDIALOG_H
#define MOXMODELMODIFYDIALOG_H

#include "MoxModel.h"

#include <QDialog>

class QPushButton;
class QVBoxLayout;

// Frame of the non-modal editor of one value model: a content area above
// OK / Cancel / Apply. Subclasses put their field into the content area,
// load it from the model and write it back in apply(), naming the dialog as
// the source of the change. Deletes itself when closed.
class MoxModelModifyDialog : public QDialog, public MoxHandler
{
    Q_OBJECT

public:
    MoxModelModifyDialog(const MoxModelPtr& model, QWidget* parent);
    ~MoxModelModifyDialog() override;

    const MoxModelPtr& model() const { return m_model; }
    QVBoxLayout* contentLayout() const { return m_contentLayout; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* applyButton() const { return m_applyButton; }

    // Writes the field into the model; true lets OK close the dialog.
    virtual bool apply() = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // What an editor shows instead of the value of a secret model.
    static QString secretMask();

protected:
    // The identity the dialog's own writes carry as their source.
    const void* changeSource() const { return static_cast<const QObject*>(this); }

    // "Value" caption and the field (none for editors without one) in the
    // content area, then the field's place in the tab order.
    void addValueField(QWidget* field);
    void setFieldTabOrder(QWidget* field);

private slots:
    void on_pushButtonOk_clicked();
    void on_pushButtonCancel_clicked();
    void on_pushButtonApply_clicked();

private:
    MoxModelPtr m_model;
    QVBoxLayout* m_contentLayout = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_applyButton = nullptr;
};

#endif // MOXMODELMODIFYDIALOG_H
