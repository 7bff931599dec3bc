#ifndef TRMLISTMODEL_H
#define TRMLISTMODEL_H

#include "MoxModel.h"
#include "MoxModelPtr.h"
#include "MoxValueModels.h"
#include "TrmState.h"

#include <QHash>
#include <QMap>

class MoxIStream;
class MoxOStream;

// Reserved command word of a terminal: two int32 words, 0 at start. Nothing
// in the client changes it.
struct TrmCmd
{
    qint32 word0 = 0;
    qint32 word1 = 0;

    bool operator==(const TrmCmd& o) const { return word0 == o.word0 && word1 == o.word1; }
    bool operator!=(const TrmCmd& o) const { return !(*this == o); }
};

// The state word of one terminal. In a QVariant it travels as an unsigned
// 64-bit integer, which is how the shell's sound handler reads it.
class TrmStateModel : public MoxTValueModel<TrmState>
{
public:
    TrmStateModel(MoxModel* parent, const QString& name, const TrmState& value, int trmId);

    int trmId() const { return m_trmId; }

    QString toString() const override;
    QVariant toVariant() const override;
    // A null variant is ignored; anything else is taken as unsigned 64-bit
    // (0 when it cannot be), and stored and announced only when it differs.
    void fromVariant(const QVariant& value, const void* source) override;
    void toBytes(QByteArray& out) const override;
    bool fromBytes(const QByteArray& bytes, const void* source) override;

    // The 8 raw bytes.
    void writeToStream(MoxOStream& out) const;
    // False, with the position kept, when fewer than 8 bytes remain; else
    // stores them and announces a change only when they differ.
    bool readFromStream(MoxIStream& in, const void* source);

private:
    int m_trmId;
};

class TrmCmdModel : public MoxTValueModel<TrmCmd>
{
public:
    TrmCmdModel(MoxModel* parent, const QString& name, const TrmCmd& value = TrmCmd());

    QString toString() const override;
    // As an unsigned 64-bit integer, word 0 in the low half.
    QVariant toVariant() const override;
    void fromVariant(const QVariant& value, const void* source) override;
    void toBytes(QByteArray& out) const override;
    bool fromBytes(const QByteArray& bytes, const void* source) override;

    void writeToStream(MoxOStream& out) const;
    bool readFromStream(MoxIStream& in, const void* source);
};

// Live model of one terminal, named by its id in decimal. Its children are
// created with it, in this order, each announced to the terminal's
// observers: temperature, lastConnect, trmState, trmCmd, trmLogCount.
class TrmModel : public MoxModel
{
public:
    // Until a status record arrives.
    static constexpr int NoTemperature = -100;

    TrmModel(MoxModel* parent, const QString& name, int trmId);
    ~TrmModel() override;

    int trmId() const { return m_trmId; }

    MoxTModelPtr<MoxIntModel> temperature;
    MoxTModelPtr<MoxDateTimeModel> lastConnect;
    MoxTModelPtr<TrmStateModel> trmState;
    MoxTModelPtr<TrmCmdModel> trmCmd;
    MoxTModelPtr<MoxUIntModel> trmLogCount;

private:
    int m_trmId;
};

// The live per-terminal models by terminal id. A terminal's models are
// created on first request (by the status reader or by a view) and live
// as long as the list.
class TrmListModel : public MoxModel
{
public:
    using MoxModel::MoxModel;

    // The terminal's live model; created, with its children and the
    // child-added events, when the list holds none.
    MoxTModelPtr<TrmModel> findOrCreateTrm(int trmId);
    // The live model or null; creates nothing.
    TrmModel* findTrm(int trmId) const;

    // Every terminal back to what it shows before its first status record
    // (no state, no temperature, no contact): the states of a session whose
    // user reached other terminals. Views keep the models they hold; the
    // new session's records fill those it reaches.
    void forgetStates(const void* source);

    // In id order. Entries added here directly are found too, only slower.
    QMap<int, MoxTModelPtr<TrmModel>>& terminals() { return m_terminals; }
    const QMap<int, MoxTModelPtr<TrmModel>>& terminals() const { return m_terminals; }

private:
    QMap<int, MoxTModelPtr<TrmModel>> m_terminals;
    // Look-up by id for the status reader, which finds a terminal per
    // record: the tree map costs a cache miss per level at 20,000 entries.
    QHash<int, MoxTModelPtr<TrmModel>> m_index;
};

// Holds the change times of every terminal's devices. Writers store them
// silently: readers fetch them when trmIdTrmStateChanged names their
// terminal, so the model never sends a change event.
class ChangedTrmStateContainerModel : public MoxModel
{
public:
    using MoxModel::MoxModel;

    ChangedTrmStateContainer& container() { return m_container; }
    const ChangedTrmStateContainer& container() const { return m_container; }

private:
    ChangedTrmStateContainer m_container;
};

#endif // TRMLISTMODEL_H
