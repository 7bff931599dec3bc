/*
 * Keeps one node for each terminal, made when first asked for, with its live values. The state and
 * command nodes convert their value to and from variants, byte arrays and streams; the reading
 * side ends in one setValue that passes on the caller's source, and rejected input leaves the old
 * value in place. Lookup tries an index first and the terminal map second, and a new terminal is
 * entered in both. Forgetting states resets the values but keeps the nodes, so pointers to them
 * stay good.
 */
#include "TrmListModel.h"

#include "MoxStream.h"

#include <QtEndian>

namespace {

const QDateTime& epochTime()
{
    // Built once and shared, so a new terminal and a reset one carry the same lastConnect.
    static const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    return epoch;
}

} // namespace

TrmStateModel::TrmStateModel(MoxModel* parent, const QString& name, const TrmState& value, int trmId)
    : MoxTValueModel<TrmState>(parent, name, value)
    , m_trmId(trmId)
{
}

QString TrmStateModel::toString() const
{
    return QString();
}

QVariant TrmStateModel::toVariant() const
{
    return QVariant(qulonglong(m_value.value()));
}

void TrmStateModel::fromVariant(const QVariant& value, const void* source)
{
    // A null variant leaves the value alone instead of resetting it to 0.
    if (value.isNull())
        return;
    setValue(TrmState(quint64(moxVariantTo<qulonglong>(value))), source);
}

void TrmStateModel::toBytes(QByteArray& out) const
{
    char bytes[TrmState::Size];
    // The byte order is fixed, so the bytes do not depend on the machine. Eight bytes are written,
    // so TrmState::Size must not be smaller.
    qToLittleEndian<quint64>(m_value.value(), bytes);
    out.append(bytes, TrmState::Size);
}

bool TrmStateModel::fromBytes(const QByteArray& bytes, const void* source)
{
    // Longer input is accepted, and what follows the value is ignored.
    if (bytes.size() < TrmState::Size)
        return false;
    setValue(TrmState(qFromLittleEndian<quint64>(bytes.constData())), source);
    return true;
}

void TrmStateModel::writeToStream(MoxOStream& out) const
{
    m_value.writeTo(out);
}

bool TrmStateModel::readFromStream(MoxIStream& in, const void* source)
{
    TrmState state;
    if (!state.readFrom(in))
        return false;
    setValue(state, source);
    return true;
}

TrmCmdModel::TrmCmdModel(MoxModel* parent, const QString& name, const TrmCmd& value)
    : MoxTValueModel<TrmCmd>(parent, name, value)
{
}

QString TrmCmdModel::toString() const
{
    return QString();
}

QVariant TrmCmdModel::toVariant() const
{
    // word0 is the low half. The step through quint32 prevents sign extension: words -1 and 1 give
    // 0x1FFFFFFFF, while widening -1 directly would fill the upper half with ones.
    return QVariant(qulonglong(quint32(m_value.word0)) | (qulonglong(quint32(m_value.word1)) << 32));
}

void TrmCmdModel::fromVariant(const QVariant& value, const void* source)
{
    if (value.isNull())
        return;
    const quint64 v = moxVariantTo<qulonglong>(value);
    // The reverse split: 0x1FFFFFFFF gives back -1 and 1.
    setValue(TrmCmd{qint32(quint32(v)), qint32(quint32(v >> 32))}, source);
}

void TrmCmdModel::toBytes(QByteArray& out) const
{
    char bytes[8];
    qToLittleEndian<qint32>(m_value.word0, bytes);
    qToLittleEndian<qint32>(m_value.word1, bytes + 4);
    out.append(bytes, 8);
}

bool TrmCmdModel::fromBytes(const QByteArray& bytes, const void* source)
{
    if (bytes.size() < 8)
        return false;
    // Both words go in with a single setValue, so no listener sees a new word beside an old one.
    setValue(TrmCmd{qFromLittleEndian<qint32>(bytes.constData()), qFromLittleEndian<qint32>(bytes.constData() + 4)},
             source);
    return true;
}

void TrmCmdModel::writeToStream(MoxOStream& out) const
{
    out.writeInt32(m_value.word0);
    out.writeInt32(m_value.word1);
}

bool TrmCmdModel::readFromStream(MoxIStream& in, const void* source)
{
    // Checked before the first read, so a short stream is refused with nothing taken from it.
    if (in.remaining() < 8)
        return false;
    TrmCmd cmd;
    in.readInt32(cmd.word0);
    in.readInt32(cmd.word1);
    setValue(cmd, source);
    return true;
}

TrmModel::TrmModel(MoxModel* parent, const QString& name, int trmId)
    : MoxModel(parent, name)
    , temperature(this, QStringLiteral("temperature"), NoTemperature)
    , lastConnect(this, QStringLiteral("lastConnect"), epochTime())
    , trmState(this, QStringLiteral("trmState"), TrmState(), trmId)
    , trmCmd(this, QStringLiteral("trmCmd"))
    , trmLogCount(this, QStringLiteral("trmLogCount"), 0u)
    , m_trmId(trmId)
{
}

TrmModel::~TrmModel() = default;

MoxTModelPtr<TrmModel> TrmListModel::findOrCreateTrm(int trmId)
{
    if (TrmModel* known = findTrm(trmId))
        return MoxTModelPtr<TrmModel>(known);
    // This list becomes the parent and the id in decimal the node's name: 42 gives "42".
    MoxTModelPtr<TrmModel> terminal(this, QString::number(trmId), trmId);
    m_terminals.insert(trmId, terminal);
    m_index.insert(trmId, terminal);
    return terminal;
}

TrmModel* TrmListModel::findTrm(int trmId) const
{
    auto hit = m_index.constFind(trmId);
    // A null index entry counts as a miss and falls through to the terminal map.
    if (hit != m_index.constEnd() && hit.value())
        return static_cast<TrmModel*>(hit.value().get());   // only terminal models go in here
    auto it = m_terminals.constFind(trmId);
    return it == m_terminals.constEnd() ? nullptr : it.value().typed();
}

void TrmListModel::forgetStates(const void* source)
{
    // qAsConst keeps the loop from detaching the shared container into a copy.
    for (const MoxTModelPtr<TrmModel>& entry : qAsConst(m_terminals)) {
        TrmModel* trm = entry.typed();
        if (!trm)
            continue;
        // These are the values a new TrmModel starts with; a default added or changed in its
        // constructor belongs here too.
        trm->temperature->setValue(TrmModel::NoTemperature, source);
        trm->lastConnect->setValue(epochTime(), source);
        trm->trmState->setValue(TrmState(), source);
        trm->trmCmd->setValue(TrmCmd(), source);
        trm->trmLogCount->setValue(0u, source);
    }
}
