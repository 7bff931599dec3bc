#ifndef TIPLABEL_H
#define TIPLABEL_H

#include <QLabel>
#include <QPointer>

class ListLoad;

// A label drawn like a tooltip that sits in the bottom-left corner of its
// parent view and tells the load state of that view. A plain child widget,
// not a tooltip window: it moves and hides with its view.
class TipLabel : public QLabel
{
public:
    // Plain int values: anything beyond the three known states is shown as a number.
    enum State : int {
        Loading = 0,
        NoAnswer = 1,
        Loaded = 2,
        // The server refused the load with a result code.
        Refused = 3
    };

    explicit TipLabel(QWidget* parent);
    ~TipLabel() override;

    void setState(State state);
    void showText(const QString& text);
    void placeTip();

    static QString stateText(State state);
    // What a refusal with the server's result code says.
    static QString refusalText(int error);

    // How every list says its load state: the label is made on the parent
    // when needed, says "Загрузка ...", "Не отвечает" or the refusal with
    // its code, and hides once loaded. Other values change nothing.
    static void showLoadState(QWidget* parent, QPointer<TipLabel>& label, int state, int error = 0);
    // Says the load's state over the parent as it changes, from the state
    // it is in now, for as long as context lives.
    static void followLoad(const ListLoad* load, QObject* context, QWidget* parent, QPointer<TipLabel>& label);
    // What such a label says now; empty when there is none or it is hidden.
    static QString shownText(const TipLabel* label);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

#endif // TIPLABEL_H
