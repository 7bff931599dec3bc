#ifndef KMXPARAMSPAGE_H
#define KMXPARAMSPAGE_H

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

class MoxWidgetCreator;

// "Параметры KMX": the limits of the analogue inputs and the inversion and
// debounce time of the digital inputs of a KMX watchdog unit, one field per
// parameter of KmxParams. Each field's object name is its parameter's key.
class KmxParamsPage : public QWidget
{
    Q_OBJECT
public:
    explicit KmxParamsPage(QWidget* parent = nullptr);

    // Shows the values of a parameter text: missing or unreadable values
    // show as 0 brought into the field's range.
    void setParamsText(const QString& text);
    // Every parameter, in the order the text lists them.
    QString paramsText() const;

private:
    void addHeader(MoxWidgetCreator& grid, const QStringList& titles);
    void addField(MoxWidgetCreator& grid, const QString& key);

    QHash<QString, QWidget*> m_fields;
};

#endif // KMXPARAMSPAGE_H
