/*
 * Builds a grid of editors for the KMX parameters and converts between them and the parameter
 * text. The constructor lays out the rows, while addField picks an editor's type from the
 * parameter's scale and files it in m_fields under its key. setParamsText and paramsText walk
 * KmxParams::params(), find each editor there and cast it by that same scale, so the three
 * switches must agree and each listed parameter needs its field first.
 */
#include "KmxParamsPage.h"

#include "KmxParams.h"
#include "MoxWidgetCreator.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>

#include <cmath>

namespace {

constexpr int Columns = 4;
constexpr int Decimals = 2;
// Hundredths parameters are kept as integers: a stored 110 shows as 1.10 and is written back as
// 110.
constexpr double Hundred = 100.0;

} // namespace

KmxParamsPage::KmxParamsPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("KmxParamsPage"));
    MoxWidgetCreator grid(this, 0, Columns);

    const QString deadTime = tr("Время\nнечувствительности, с");
    addHeader(grid, {tr("Аналоговый\nвход"), tr("Нижний\nпредел, В"), tr("Верхний\nпредел, В"), deadTime});
    // Each name gets a suffix to form a key, such as DC1_LOW, which addField must find in
    // KmxParams.
    for (const char* input : {"DC1", "DC2", "DC3", "AC1"}) {
        const QString name = QLatin1String(input);
        grid.addLabel(name);
        addField(grid, name + QLatin1String("_LOW"));
        addField(grid, name + QLatin1String("_HI"));
        addField(grid, name + QLatin1String("_TM"));
    }
    grid.addHLine(Columns);

    addHeader(grid, {tr("Цифровой\nвход"), tr("Инверсия\nсигнала"), QString(), deadTime});
    for (const char* input : {"DI1", "DI2", "DI3"}) {
        const QString name = QLatin1String(input);
        grid.addLabel(name);
        addField(grid, name + QLatin1String("_INV"));
        // An empty cell under the empty heading keeps the time in the fourth column.
        grid.addLabel();
        addField(grid, name + QLatin1String("_TM"));
    }
    grid.addHLine(Columns);
    grid.addSpacerRow();

    // Comes after the last addField, because it uses the field of each listed parameter.
    setParamsText(QString());
}

void KmxParamsPage::addHeader(MoxWidgetCreator& grid, const QStringList& titles)
{
    for (const QString& title : titles)
        grid.addLabel(title);
}

void KmxParamsPage::addField(MoxWidgetCreator& grid, const QString& key)
{
    const KmxParams::Param* param = KmxParams::find(key);
    Q_ASSERT(param);
    QWidget* field = nullptr;
    switch (param->scale) {
    case KmxParams::Scale::Hundredths: {
        auto* box = grid.create<QDoubleSpinBox>();
        box->setDecimals(Decimals);
        // Dividing by a double keeps the fraction: a limit of 1250 would become 12.5, not 12.
        box->setRange(param->minimum / Hundred, param->maximum / Hundred);
        field = box;
        break;
    }
    case KmxParams::Scale::Whole: {
        auto* box = grid.create<QSpinBox>();
        box->setRange(param->minimum, param->maximum);
        field = box;
        break;
    }
    case KmxParams::Scale::Flag:
        field = grid.create<QCheckBox>();
        break;
    }
    field->setObjectName(key);
    m_fields.insert(key, field);
}

void KmxParamsPage::setParamsText(const QString& text)
{
    const QStringList items = KmxParams::items(text);
    for (const KmxParams::Param& param : KmxParams::params()) {
        // The clamp works on the stored integer, before scaling, as the limits are in that unit.
        const int value = KmxParams::clamp(param, KmxParams::paramInt(items, QLatin1String(param.key)));
        QWidget* field = m_fields.value(QLatin1String(param.key));
        switch (param.scale) {
        case KmxParams::Scale::Hundredths:
            static_cast<QDoubleSpinBox*>(field)->setValue(value / Hundred);
            break;
        case KmxParams::Scale::Whole:
            static_cast<QSpinBox*>(field)->setValue(value);
            break;
        case KmxParams::Scale::Flag:
            static_cast<QCheckBox*>(field)->setChecked(value == 1);
            break;
        }
    }
}

QString KmxParamsPage::paramsText() const
{
    QString text;
    // Follows the parameter list rather than m_fields, since a QHash has no fixed order.
    for (const KmxParams::Param& param : KmxParams::params()) {
        const QWidget* field = m_fields.value(QLatin1String(param.key));
        int value = 0;
        switch (param.scale) {
        case KmxParams::Scale::Hundredths:
            // The box holds two decimals; rounding takes away the binary
            // fraction that 1.10 * 100 leaves.
            value = int(std::lround(static_cast<const QDoubleSpinBox*>(field)->value() * Hundred));
            break;
        case KmxParams::Scale::Whole:
            value = static_cast<const QSpinBox*>(field)->value();
            break;
        case KmxParams::Scale::Flag:
            value = static_cast<const QCheckBox*>(field)->isChecked() ? 1 : 0;
            break;
        }
        text += KmxParams::item(param.key, value);
    }
    return text;
}
