// Hard spheres in a container with reflecting walls, against the bulk fluid
// of the same mean density. docs/walled-box.md derives every formula.
//
// The region the centres reach is the container of the model: a cube of edge
// L or a sphere of radius R, volume V and surface A; the mean packing
// fraction is e = N pi d^3 / (6 V). Three relations hold exactly for an
// equilibrium gas in any such container:
//   Z = P V / (N k T) = 1 + 4 e (collision rate) / (ideal-gas collision rate)
//   wall hits per second = (ideal-gas wall hits per second) Z
//   P = k T n(contact) at every point of the wall,
// with P the momentum delivered to the walls per unit of the surface A, so
// that one number, Z or the collision rate, predicts the other two.
#pragma once

namespace quendra {

enum class WalledShape { Cube, Sphere };

struct WalledBox {
  WalledShape shape = WalledShape::Cube;
  double reach = 0;  // the edge L or the radius R the centres reach, in molecular diameters
  // N, for the closed box's own size term; 0 for the thermodynamic limit.
  double molecules = 0;
};

// A d / V: the surface the centres reach times a diameter over its volume,
// 6 d / L in the cube and 3 d / R in the sphere.
double wallSurfaceRatio(const WalledBox& box);

// The share of the collision shell (the sphere of radius d about a centre)
// that lies inside the region, averaged over the region: the collision rate
// of a thin gas over that of the bulk gas at the same density. In the cube
// 1 - (3/2) x + (2/pi) x^2 - x^3 / (4 pi), x = d / L (L >= d); in the sphere
// 1 - (3/4) x + x^3 / 16, x = d / R (R >= d / 2).
double collisionShellInside(const WalledBox& box);

// The collision rate of a thin walled gas over the bulk fluid's at the mean
// packing fraction e, to first order in e: the shell inside, less the
// thinning of the middle, where the walls' neighbourhood holds more than its
// share, and the walls' effect on the pair contact value:
// shell - (99/80) e A d / V.
double thinGasCollisionFactor(const WalledBox& box, double packingFraction);

// The hard-sphere fluid's free energy at a hard wall per unit of the surface
// the centres reach, in the morphometric form gamma A + kappa C (C the
// integrated mean curvature), from White Bear II fundamental-measure theory
// at bulk packing fraction e: tension = gamma d^2 / kT, bending = kappa d / kT.
// Both vanish with e, as -9 e^2 / (2 pi) and 19 e^3 / (3 pi). Beyond the
// functional: edge = tau d / kT, the free energy per unit length of a
// right-angled edge beyond what the bending gives it (the cube's edges are
// not smooth, and the morphometric form is not exact for them), exactly
// 12 e^2 / (5 pi^2) at low density; and, fitted to this program's own walled
// cubes (docs/walled-box.md), a term in e^4 in the tension and terms in e^3
// and e^4 at the edges.
struct WallFreeEnergy {
  double tension = 0;
  double bending = 0;
  double edge = 0;
};
WallFreeEnergy hardWallFreeEnergy(double packingFraction);

// The molecules the wall holds beyond the bulk fluid's share, per unit of
// surface (times d^2), of integrated mean curvature (times d) and of a cube's
// edge (times d), by the Gibbs adsorption equation: -n d(gamma)/dP,
// -n d(kappa)/dP and -n d(tau)/dP at fixed temperature.
WallFreeEnergy hardWallAdsorption(double packingFraction);

// The walled gas as the bulk fluid in its middle and the walls' free energy:
// N = n_b V + Gamma A + Gamma_C C + Gamma_E E fixes the middle's packing
// fraction, and the walls carry P = P_bulk(n_b) - gamma dA/dV - kappa dC/dV
// - tau dE/dV for the container scaled as a whole, C the integrated mean
// curvature of the region as the fluid sees it: -4 pi R in the sphere, -3 pi L
// in the cube (its edges), and E the length of the cube's edges, 12 L (none in
// the sphere).
// With N molecules the box is a closed gas: Z takes the size term of
// Lebowitz and Percus, -(e / 2N) (e Z)'' / (e Z)' of the bulk fluid, which at
// low density is the N (N - 1) / 2 pairs of N molecules, -(Z - 1) / N.
struct WalledBulk {
  double bulkPackingFraction = 0;  // in the middle of the box
  double z = 1;                    // P V / (N k T) on the walls
};
WalledBulk walledBulk(const WalledBox& box, double packingFraction);

// The collision rate of the walled gas over the bulk fluid's at the mean
// packing fraction e: (Z_box - 1) / (Z_bulk(e) - 1) with Z_box of
// walledBulk. In boxes whose walls reach most of the gas (A d / V above 1)
// and at e = 0 it is the thin gas's.
double walledCollisionFactor(const WalledBox& box, double packingFraction);

// Z of the walled gas from the bulk fluid's Z at the same mean density and
// the factor by which its collision rate falls short: 1 + (Z - 1) factor.
double walledZ(double bulkZ, double collisionFactor);

// Z of a walled gas whose middle holds the bulk fluid at packing fraction
// middle: the walls carry the bulk pressure, so Z = Z_bulk(middle) middle / e.
// Leaves out the walls' tension, which lowers the walls' pressure below it.
double walledZFromMiddle(double bulkZAtMiddle, double middlePackingFraction,
                         double packingFraction);

}  // namespace quendra
