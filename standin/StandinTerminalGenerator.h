#ifndef STANDINTERMINALGENERATOR_H
#define STANDINTERMINALGENERATOR_H

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Makes the demo terminals from a seed, so that the data file stays small
// and every run gets the same fleet. The dictionaries the terminals refer
// to (models, contracts, service terms, users, issue projects) come from the
// given tables.
namespace StandinTerminalGenerator {

constexpr int MaxCount = 100000;

// config: count, seed, firstId, firstWatchdog, places [{city, lat, lon}],
// orgs [ids], streets [texts], descriptions [texts], software [numbers].
// Returns the rows as the data file would list them.
bool generate(const QJsonObject& config, const QJsonObject& tables, QJsonArray* rows, QString* error);

} // namespace StandinTerminalGenerator

#endif // STANDINTERMINALGENERATOR_H
