#ifndef CITYEDITWIDGET_H
#define CITYEDITWIDGET_H

#include "CityTable.h"
#include "DictionaryEditDialog.h"

#include <optional>

class ComboBox;
class QLineEdit;

// The city dialog: name and region of one city, viewed, added or changed on
// device 24. Run modally.
class CityEditWidget : public DictionaryEditDialog
{
    Q_OBJECT

public:
    enum Mode { ViewMode = 1, AddMode = 2, EditMode = 3 };
    static constexpr int NameMaxLength = 63;
    static constexpr int Width = 300;

    // Without canEditCfgOrTrm every mode becomes ViewMode.
    CityEditWidget(QWidget* parent, int cityId, int mode);

    int mode() const { return m_mode; }
    QLineEdit* nameField() const { return m_nameField; }
    ComboBox* regionField() const { return m_regionField; }

public slots:
    void request() override;

private:
    static MoxTModelPtr<CityTableModel> cityTable();
    void fillFromTables();

    int m_cityId;
    int m_mode;
    // The city as it was when the dialog opened.
    std::optional<CityTableRow> m_found;
    QLineEdit* m_nameField = nullptr;
    ComboBox* m_regionField = nullptr;
};

#endif // CITYEDITWIDGET_H
