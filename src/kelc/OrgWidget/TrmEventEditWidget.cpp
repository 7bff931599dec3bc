/*
 * Builds a modal dialog over one terminal event and sends the typed values as an add or an edit
 * request. The constructor creates all three pages and fills them from its own copy of the row;
 * whether that copy exists decides between add and edit, and whether the code can be typed.
 * updateViewMode turns the mode into tabs and read-only fields, at first and again on a click of
 * the edit button. request checks the code, gathers the fields with collectRow and passes the send
 * result to waitForReply.
 */
#include "TrmEventEditWidget.h"

#include "CurrentUser.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "MoxWindowFit.h"
#include "TetmaskComboBoxWidget.h"
#include "TrmEventCvdh.h"
#include "TrmStateMaskWidget.h"
#include "WidgetTips.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>

const QString TrmEventEditWidget::ObjectName = QStringLiteral("TrmEventEditWidget");

namespace {

constexpr quint64 TrmEditBit = 0x2;

QString tabIndexKey()
{
    return TrmEventEditWidget::ObjectName + QLatin1String("/tabWidgetIndex");
}

} // namespace

TrmEventEditWidget::TrmEventEditWidget(QWidget* parent, const TrmEventTableRow* row, bool editing)
    : DictionaryEditDialog(parent, ObjectName, KelcDev::TrmEvent, NoReplyTip::ErrorCode)
    , m_editing(editing)
{
    if (row)
        m_found = *row;
    waitAnewOnEachSend();

    resize(Size, Size);
    MoxWidgetCreator outer(this, 0, 1);
    m_tabs = outer.create<QTabWidget>();

    m_descriptionPage = new QWidget(m_tabs);
    m_tabs->addTab(m_descriptionPage, tr("Описание cобытия"));
    {
        MoxWidgetCreator grid(m_descriptionPage, 0, 1);
        grid.addLabel(tr("Название события"));
        grid.create(m_nameField);
        grid.addLabel(tr("Описание события"));
        grid.create(m_descriptionField);
        grid.addLabel(tr("Описание события(Оригинальное)"));
        grid.create(m_descripEnField);
    }
    // Texts from the server are shown as typed, never as markup.
    m_descriptionField->setAcceptRichText(false);
    m_descripEnField->setAcceptRichText(false);

    m_parametersPage = new QWidget(m_tabs);
    {
        MoxWidgetCreator page(m_parametersPage, 0, 1);
        auto* fields = page.create<QWidget>();
        MoxWidgetCreator grid(fields, 0, 2);
        grid.addLabel(tr("Сообщение от WD(KeluEvent)"));
        grid.create(m_codeField);
        grid.addLabel(tr("Тип сообщение"));
        grid.create(m_typeField);
        grid.addLabel(tr("Разрешить отсылать СМС"));
        grid.create(m_sendsmsBox);
        grid.addLabel(tr("Создавать заявку"));
        grid.create(m_autotaskBox);
        grid.addSpacerRow();
    }

    m_maskPage = new QWidget(m_tabs);
    {
        MoxWidgetCreator page(m_maskPage, 0, 1);
        page.create(m_maskField);
    }

    outer.addHLine()->setFrameShadow(QFrame::Sunken);
    m_editButton = addButtonRow(outer, tr("&Править"));
    connect(m_editButton, &QPushButton::clicked, this, &TrmEventEditWidget::updateViewMode);

    if (m_found) {
        m_nameField->setText(m_found->subject);
        m_descriptionField->setPlainText(m_found->descrip);
        m_descripEnField->setPlainText(m_found->descripEn);
        m_codeField->setText(m_found->code);
        // The item index is the bit plus one, because the empty item comes first: a type with bit
        // 3 as its lowest selects item 4.
        m_typeField->setCurrentMask(Tetmask(m_found->type));
        // SmsOff is 0xFF, which is -1 in a signed byte, so the test is for more than zero.
        m_sendsmsBox->setChecked(m_found->sendsms > 0);
        m_autotaskBox->setChecked(m_found->autotask != 0);
        m_maskField->setMask(m_found->stateMask);
    }
    // The code names the event for the watchdog units: fixed once it exists.
    m_codeField->setReadOnly(bool(m_found));

    m_editButton->setVisible((trmRights() & TrmEditBit) && !editing);
    // Has to run before the saved tab is restored: it adds the two further tabs that an unlocked
    // dialog may return to.
    updateViewMode();

    keepGeometry();
    int tab = 0;
    MoxUserSettings().read(tabIndexKey(), tab);
    // A saved index with no tab behind it is ignored: 2 in a locked dialog, which has one tab,
    // leaves the description in front.
    if (tab >= 0 && tab < m_tabs->count())
        m_tabs->setCurrentIndex(tab);
}

TrmEventEditWidget::~TrmEventEditWidget()
{
    MoxUserSettings().setValue(tabIndexKey(), m_tabs->currentIndex());
}

void TrmEventEditWidget::updateViewMode()
{
    // The constructor calls this as well; sender() is not the button then, and the mode stays as
    // it was given.
    if (m_editButton && sender() == m_editButton)
        m_editing = !m_editing;

    const bool locked = isLocked();
    m_nameField->setReadOnly(locked);
    m_descriptionField->setReadOnly(locked);
    m_descripEnField->setReadOnly(locked);
    okButton()->setVisible(!locked);

    if (locked) {
        for (QWidget* page : {m_parametersPage, m_maskPage}) {
            const int index = m_tabs->indexOf(page);
            if (index >= 0)
                m_tabs->removeTab(index);
            // Hidden even if it was not a tab: as a child of the tab widget outside its stack, the
            // page would otherwise be drawn over it once the dialog is shown.
            page->hide();
        }
    } else {
        // indexOf keeps a page from being added twice. The order of the two additions gives the
        // parameters index 1 and the mask index 2, on which the saved tab index relies.
        if (m_tabs->indexOf(m_parametersPage) < 0)
            m_tabs->addTab(m_parametersPage, tr("Параметры"));
        if (m_tabs->indexOf(m_maskPage) < 0)
            m_tabs->addTab(m_maskPage, tr("Состояние оборудования (маска)"));
        // "&Править" brings the tabs in after the dialog was shown, fitted
        // to the one tab it had.
        if (isVisible())
            MoxWindowFit::growToTitles(this);
    }
}

// The id is not among the fields, so request sets it afterwards for an edit.
TrmEventTableRow TrmEventEditWidget::collectRow() const
{
    TrmEventTableRow row;
    row.code = m_codeField->text();
    row.stateMask = m_maskField->mask();
    row.subject = m_nameField->text();
    row.descrip = m_descriptionField->toPlainText();
    row.descripEn = m_descripEnField->toPlainText();
    row.autotask = m_autotaskBox->isChecked() ? TaskOn : TaskOff;
    row.sendsms = m_sendsmsBox->isChecked() ? SmsOn : SmsOff;
    row.type = m_typeField->currentMask().value();
    return row;
}

void TrmEventEditWidget::request()
{
    // "&ОК" is hidden while locked; a call from elsewhere sends nothing.
    if (isLocked())
        return;
    // The watchdog units report events by their code: the server takes no
    // event without one. Its field is on "Параметры", brought forward first.
    if (m_codeField->text().trimmed().isEmpty()) {
        // The dialog is not locked at this point, so updateViewMode has already made this page a
        // tab.
        m_tabs->setCurrentWidget(m_parametersPage);
        refuseRequiredField(m_codeField);
        return;
    }
    TrmEventTableRow row = collectRow();
    bool sent = false;
    if (m_found) {
        row.id = m_found->id;
        sent = TrmEventCvdh::sendReqEdit(row);
    } else {
        sent = TrmEventCvdh::sendReqAdd(row);
    }
    waitForReply(sent);
}
