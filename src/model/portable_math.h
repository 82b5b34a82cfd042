// The logarithm, cosine and sine from the four operations and frexp alone,
// so that a program gives the same bits wherever it runs: the standard
// library's std::log, std::cos and std::sin differ in the last bit between
// C libraries, and a gas whose start or walls draw from them follows another
// path in the browser than natively. Within two units in the last place of
// the standard library's. Standard library only.
#pragma once

namespace quendra {

// ln x for a finite x > 0.
double portableLog(double x);

// cos(2 pi t) and sin(2 pi t), the angle given in turns, for |t| < 2^20.
double cosOfTurns(double t);
double sinOfTurns(double t);

}  // namespace quendra
