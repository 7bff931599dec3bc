/*
 * Builds the common frame of the model editors and turns its buttons and keys into calls of the
 * subclass's apply(). OK closes only after apply() returns true, Apply and Ctrl+Return leave the
 * dialog open, and Cancel closes without writing. Subclasses add their field through
 * addValueField(), which also places it before OK in the tab order.
 */
#include "MoxModelModifyDialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

MoxModelModifyDialog::MoxModelModifyDialog(const MoxModelPtr& model, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
{
    setWindowModality(Qt::NonModal);
    resize(300, 100);

    auto* grid = new QGridLayout(this);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);

    m_contentLayout = new QVBoxLayout;
    m_contentLayout->setSpacing(6);
    grid->addLayout(m_contentLayout, 0, 0);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 1, 0);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    m_okButton = new QPushButton(tr("OK"), this);
    m_okButton->setObjectName(QStringLiteral("pushButtonOk"));
    m_okButton->setDefault(true);
    buttons->addWidget(m_okButton);

    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("pushButtonCancel"));
    // An auto-default button becomes the default while focused; switching this off keeps plain
    // Return on OK.
    m_cancelButton->setAutoDefault(false);
    buttons->addWidget(m_cancelButton);

    m_applyButton = new QPushButton(tr("Apply"), this);
    m_applyButton->setObjectName(QStringLiteral("pushButtonApply"));
    m_applyButton->setAutoDefault(false);
    buttons->addWidget(m_applyButton);
    grid->addLayout(buttons, 2, 0);

    setTabOrder(m_okButton, m_cancelButton);
    setTabOrder(m_cancelButton, m_applyButton);
    // Finds the buttons by object name and links, for example, pushButtonOk to
    // on_pushButtonOk_clicked(). It has to run after they are named and parented, and renaming
    // either side breaks the link.
    QMetaObject::connectSlotsByName(this);

    if (MoxModel* m = m_model.get())
        setWindowTitle(tr("Changed model: %1").arg(m->path()));

    // Closing destroys the dialog, so it must be created with new and not be used by its creator
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    installEventFilter(this);
}

MoxModelModifyDialog::~MoxModelModifyDialog() = default;

QString MoxModelModifyDialog::secretMask()
{
    return QStringLiteral("******");
}

void MoxModelModifyDialog::addValueField(QWidget* field)
{
    auto* grid = new QGridLayout;
    grid->setSpacing(3);
    grid->addWidget(new QLabel(tr("Value"), this), 0, 0);
    // Without a field the caption still appears, and setFieldTabOrder() ignores the null.
    if (field)
        grid->addWidget(field, 0, 1);
    m_contentLayout->addLayout(grid);
    setFieldTabOrder(field);
}

void MoxModelModifyDialog::setFieldTabOrder(QWidget* field)
{
    if (field)
        setTabOrder(field, m_okButton);
}

bool MoxModelModifyDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Fields let Return travel up to the dialog; Ctrl+Return applies in place
    // while plain Return reaches the default OK button.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must match exactly, so Ctrl+Shift+Return passes through. The event is
        // consumed even when apply() returns false.
        if (key->key() == Qt::Key_Return && key->modifiers() == Qt::ControlModifier) {
            apply();
            return true;
        }
    }
    Q_UNUSED(watched)
    return false;
}

void MoxModelModifyDialog::on_pushButtonOk_clicked()
{
    // A false result keeps the dialog open with the user's input still in the field.
    if (apply())
        close();
}

void MoxModelModifyDialog::on_pushButtonCancel_clicked()
{
    close();
}

void MoxModelModifyDialog::on_pushButtonApply_clicked()
{
    apply();
}
