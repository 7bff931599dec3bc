#ifndef FILTERCOMBOBOX_H
#define FILTERCOMBOBOX_H

#include "FilterAbstractItemModel.h"

#include <QFrame>
#include <QListView>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QToolButton;

// List view of the filter popup: a release on the check box toggles it as
// usual; a release on the text picks that row alone.
class FilterListView : public QListView
{
    Q_OBJECT

public:
    explicit FilterListView(QWidget* parent = nullptr);

    static constexpr int CheckBoxZoneWidth = 20;

signals:
    void currentIndexChanged(const QModelIndex& modelIndex);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// Popup of a FilterComboBox: the names with check boxes, "ОК" and "Закрыть".
class FilterComboBoxContainer : public QFrame
{
    Q_OBJECT

public:
    FilterComboBoxContainer(QWidget* parent, QLineEdit* lineEdit, QWidget* dropButton);

    void setModel(FilterAbstractItemModel* model);
    FilterAbstractItemModel* model() const;
    FilterListView* listView() const { return m_listView; }

public slots:
    void listViewCurrentIndexChanged(const QModelIndex& modelIndex);
    // The checked names, in checking order, become the filter text.
    void accept();
    void clearAll();
    void listViewClicked(const QModelIndex& index);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    FilterListView* m_listView;
    QLineEdit* m_lineEdit;
    QWidget* m_dropButton;
};

// Filter field of the table windows: the chosen names joined by ";", typed
// or picked from a popup of the dictionary's names. The window turns the
// text into ids with a name-to-id helper.
class FilterComboBox : public QWidget
{
    Q_OBJECT

public:
    explicit FilterComboBox(QWidget* parent = nullptr);

    // The model is not owned; list models take the combo box as parent.
    void setModel(FilterAbstractItemModel* model);
    FilterAbstractItemModel* model() const { return m_model; }

    QString text() const;
    void setText(const QString& text);

    QLineEdit* lineEdit() const { return m_lineEdit; }
    QToolButton* clearButton() const { return m_clearButton; }
    QToolButton* dropButton() const { return m_dropButton; }
    FilterComboBoxContainer* popupWidget() const { return m_popup; }

    // 48 plus each row that takes room, 2 pixels apart, at most 20 rows and
    // 400 pixels.
    static int popupHeight(const QAbstractItemView* view);
    // Below the line edit when there is room for 200 pixels there, else
    // above it with its bottom edge on the anchor.
    static QRect popupGeometry(const QPoint& anchor, int lineEditHeight, int width, int height,
                               int screenHeight);

    // The line edit never gets narrower than its text, the widest name of
    // the model or MinTextChars characters, whichever is widest, up to
    // MaxTextWidth pixels; longer texts scroll.
    static constexpr int MinTextChars = 12;
    static constexpr int MaxTextWidth = 320;
    // Width of the popup: the box, or more when the shown names or the
    // buttons need it.
    int popupWidth() const;

signals:
    void editTextChanged(const QString& text);
    // Emitted just before the popup opens: the window sets the present ids.
    void popup();

public slots:
    void clearText();
    void showPopup();

private:
    void textRoomChanged();
    int widestName() const;

    QPointer<FilterAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_modelConnections;
    mutable int m_widestName = -1;   // -1: to be measured
    QLineEdit* m_lineEdit;
    QToolButton* m_clearButton;
    QToolButton* m_dropButton;
    FilterComboBoxContainer* m_popup;
};

#endif // FILTERCOMBOBOX_H
