#ifndef STANDINRANDOM_H
#define STANDINRANDOM_H

#include <QVector>

// splitmix64: tiny, and the same sequence on every platform, so that a seed
// gives the same demo everywhere.
class StandinRandom
{
public:
    explicit StandinRandom(quint64 seed) : m_state(seed) {}

    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n - 1
    int below(int n) { return n <= 1 ? 0 : int(next() % quint64(n)); }
    // [0, 1)
    double unit() { return double(next() >> 11) / double(1ull << 53); }
    template<class T>
    const T& pick(const QVector<T>& v) { return v.at(below(v.size())); }

private:
    quint64 m_state;
};

#endif // STANDINRANDOM_H
