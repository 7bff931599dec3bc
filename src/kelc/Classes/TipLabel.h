#ifndef TIPLABEL_H
#define TIPLABEL_H

#include <QLabel>
#include <QPointer>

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
        Loaded = 2
    };

    explicit TipLabel(QWidget* parent);
    ~TipLabel() override;

    void setState(State state);
    void showText(const QString& text);
    void placeTip();

    static QString stateText(State state);

    // How every list says its load state: the label is made on the parent
    // when needed, says "Загрузка ..." or "Не отвечает", and hides once
    // loaded. Other values change nothing.
    static void showLoadState(QWidget* parent, QPointer<TipLabel>& label, int state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

#endif // TIPLABEL_H
