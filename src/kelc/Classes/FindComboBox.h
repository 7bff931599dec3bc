#ifndef FINDCOMBOBOX_H
#define FINDCOMBOBOX_H

#include <QWidget>

class QComboBox;

// Search field that keeps the texts searched for, most recent first. The
// owner stores the history between runs as historyText().
class FindComboBox : public QWidget
{
    Q_OBJECT

public:
    explicit FindComboBox(QWidget* parent = nullptr);
    ~FindComboBox() override;

    QString currentText() const;
    // The first MaxHistoryEntries texts, each followed by the separator.
    QString historyText() const;
    // Appends the non-blank entries of a history text, trimmed.
    void setHistoryText(const QString& text);
    void setCurrentIndex(int index);

    QComboBox* comboBox() const { return m_comboBox; }

    static constexpr int MaxHistoryEntries = 20;
    static const QString HistorySeparator;

signals:
    void changed(const QString& text);

public slots:
    // Emits the trimmed text and puts it first in the history.
    void find();
    void clear();

private:
    QComboBox* m_comboBox = nullptr;
};

#endif // FINDCOMBOBOX_H
