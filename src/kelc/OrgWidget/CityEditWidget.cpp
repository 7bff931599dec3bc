/*
 * Builds the dialog that shows, adds or changes one city's name and region. The mode is settled
 * first in the constructor, because the read-only state of the fields and the visibility of the OK
 * button follow from it. Table changes lead to fillFromTables(), which takes the city into m_found
 * once, and request() turns the fields into an add or an edit.
 */
#include "CityEditWidget.h"

#include "CityTableCvdh.h"
#include "ComboBox.h"
#include "CurrentUser.h"
#include "DictionaryRows.h"
#include "MoxWidgetCreator.h"
#include "ShownTextViews.h"

#include <QLineEdit>
#include <QPushButton>

CityEditWidget::CityEditWidget(QWidget* parent, int cityId, int mode)
    : DictionaryEditDialog(parent, QStringLiteral("CityEditWidget"), KelcDev::CityTable, NoReplyTip::ServerSilent)
    , m_cityId(cityId)
    , m_mode(mode)
{
    // Must come before editable is worked out below; otherwise a user without the rights would get
    // fields open for typing.
    if (!canEditCfgOrTrm())
        m_mode = ViewMode;
    resize(Width, height());

    const bool editable = m_mode == AddMode || m_mode == EditMode;
    FieldForm form(this, 2);
    MoxWidgetCreator& grid = form.grid;
    grid.addLabel(tr("Название"));
    grid.create(m_nameField);
    grid.addLabel(tr("Область"));
    grid.create(m_regionField);
    addButtonRow(form.outer);

    m_nameField->setMaxLength(NameMaxLength);
    m_nameField->setReadOnly(!editable);
    m_regionField->setReadOnly(!editable);
    okButton()->setHidden(m_mode == ViewMode);

    // An add has no record to follow, even if an id was passed along.
    if (cityId > 0 && m_mode != AddMode)
        followRecord([this] { return DictionaryRows::copyById(cityTable(), m_cityId).has_value(); });
    followTables({"City", "Region"}, [this] { fillFromTables(); });
}

MoxTModelPtr<CityTableModel> CityEditWidget::cityTable()
{
    return DictionaryRows::tableModel(&StaticTableModel::cityTableModel);
}

void CityEditWidget::fillFromTables()
{
    // The city is taken once: what the user typed since stays.
    if (!m_found && m_cityId > 0) {
        m_found = DictionaryRows::copyById(cityTable(), m_cityId);
        if (m_found)
            m_nameField->setText(m_found->name);
    }
    // -1 is passed while no city is found, as in an add, where there is no stored region to show.
    fillNameChoices(m_regionField, DictionaryRows::tableModel(&StaticTableModel::regionTableModel),
                    m_found ? m_found->region : -1, m_mode == ViewMode);
}

void CityEditWidget::request()
{
    if (!checkFilled(m_nameField) || !checkChosen(m_regionField))
        return;

    CityTableRow row;
    // Sent as typed: blanks around the name are the user's.
    row.name = m_nameField->text();
    row.region = m_regionField->currentData().toInt();

    bool sent = false;
    if (m_mode == EditMode) {
        // A city deleted while the dialog was open is a city not found.
        if (!m_found || !DictionaryRows::copyById(cityTable(), m_cityId))
            return;
        // The id comes from the copy taken earlier, while name and region come from the fields.
        row.id = m_found->id;
        sent = CityTableCvdh::sendReqEdit(row);
    } else if (m_mode == AddMode) {
        sent = CityTableCvdh::sendReqAdd(row);
    } else {
        // View mode sends nothing, even when this public slot is called directly and not through
        // the hidden button.
        return;
    }
    waitForReply(sent);
}
