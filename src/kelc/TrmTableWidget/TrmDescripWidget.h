#ifndef TRMDESCRIPWIDGET_H
#define TRMDESCRIPWIDGET_H

#include <QByteArrayList>
#include <QGroupBox>
#include <QString>

class QLabel;
class TableWatch;

// "Описание оборудования": the descriptive data of one terminal as a small
// table in one rich-text label, drawn when built, whenever its terminal is
// set and after each update of the tables it comes from. The organisation's name links to the organisation's card.
class TrmDescripWidget : public QGroupBox
{
    Q_OBJECT
public:
    TrmDescripWidget(QWidget* parent, int trmId);

    void setTrmId(int trmId);
    int trmId() const { return m_trmId; }
    QLabel* label() const { return m_label; }
    TableWatch* tables() const { return m_tables; }
    // The tables the description is made of.
    static const QByteArrayList& describedTables();

    // The label's text for the terminal; empty when the terminal is unknown.
    // Every value from the tables is escaped: only the table's own markup
    // and the organisation link are markup.
    static QString descripHtml(int trmId);
    // True when the user's terminal table holds the terminal: the server
    // sends only the terminals the user reaches.
    static bool isReachable(int trmId);
    // Why a terminal the user does not reach shows no description.
    static QString outOfReachText();

    // For a terminal named by another record (a service request) that the
    // user does not reach: its number, which the record carries, and why
    // nothing more is shown.
    void showOutOfReach(int trmId);

public slots:
    void updateDescrip();
    void linkActivated(const QString& link);

private:
    void followTables();

    int m_trmId;
    QLabel* m_label;
    TableWatch* m_tables = nullptr;
    // The label says the terminal is out of reach.
    bool m_outOfReach = false;
};

#endif // TRMDESCRIPWIDGET_H
