#ifndef LINEEDITBUTTONWIDGET_H
#define LINEEDITBUTTONWIDGET_H

#include <QWidget>

class QLineEdit;
class QToolButton;

// A line edit with a "..." button beside it, e.g. to pick the value from a list.
class LineEditButtonWidget : public QWidget
{
    Q_OBJECT

public:
    explicit LineEditButtonWidget(QWidget* parent = nullptr);
    ~LineEditButtonWidget() override;

    QString text() const;
    void setText(const QString& text);
    QString buttonText() const;
    void setButtonText(const QString& text);

    QLineEdit* lineEdit() const { return m_lineEdit; }
    QToolButton* button() const { return m_button; }

signals:
    void buttonClicked(bool checked = false);

private:
    QLineEdit* m_lineEdit;
    QToolButton* m_button;
};

#endif // LINEEDITBUTTONWIDGET_H
