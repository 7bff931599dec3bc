#ifndef TRMSTATEWIDGET_H
#define TRMSTATEWIDGET_H

#include "MoxModel.h"
#include "TrmState.h"

#include <QGroupBox>

#include <array>

class DataModel;
class QLabel;

// The "Состояние" panel of a terminal card: one framed label per device
// (the watchdog unit aside) with its name, decoded state and last change
// time, coloured by the device's condition while the watchdog is ONLINE.
// It redraws for every status record of its terminal.
class TrmStateWidget : public QGroupBox, public MoxHandler
{
    Q_OBJECT
public:
    TrmStateWidget(QWidget* parent, int trmId);
    ~TrmStateWidget() override;

    int trmId() const { return m_trmId; }
    // The label of a device code 2..17; null for 0, 1 and other codes.
    QLabel* label(int code) const;

    void refresh();

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    int m_trmId;
    MoxTModelPtr<DataModel> m_data;
    std::array<QLabel*, TrmDevice::Count> m_labels{};
};

#endif // TRMSTATEWIDGET_H
