// The shared design quantities: fifteen blocks of single-precision words
// through which the calculation stages communicate.  Each block keeps the
// exact word layout of the original record (unused words included), so that
// a block can be dumped, compared or checksummed word for word.
#pragma once

#include <array>

#include "core/real.hpp"

namespace truv {

// Angles and slope ratios.
struct COM1 {
  Real NX;      // slope ratio along the culvert axis, NN / sin(SITAR)
  Real NY;      // slope ratio across the axis, NN / cos(SITAR)
  Real SITA;    // skew angle, degrees
  Real SITAR;   // skew angle, radians
  Real WSITA;   // wing-wall angle, degrees
  Real WSITAR;  // wing-wall angle, radians
  Real PHAIR;   // angle of internal friction, radians
};

// Section dimensions (m).
struct COM2 {
  Real B, H;     // inner width and height
  Real B0, H0;   // outer width B + 2 T3, outer height T1 + T2 + H
  Real L;        // length along the axis
  Real D;        // earth cover
  Real T1, T2;   // slab thicknesses
  Real T3;       // side-wall thickness
  Real DOFF;     // deduction from the cover in the slope lengths (always 0)
};

// Lengths along the side walls (m).
struct COM3 {
  Real LA, LA1, LA2;
  Real LB, LB11, LB1, LBB, LB2;
  Real LBS1, LBS2, LBS3, LBS4;
  Real LW;  // wing-wall length: input, default or capped
};

// Earth heights (m).
struct COM4 {
  Real HA1, HB11, HB1, HAREF, DA1;
};

// Areas (m2).  AWA ends as working storage of the wheel-load kernel.
struct COM5 {
  Real AWA, AWB, AP, APT, APR;
  std::array<Real, 99> unused;
};

// Side-wall resultants (kN) and their distances along the walls (m).
struct COM6 {
  Real PA1, PA2, PAL, PB1, PB2, PB3, PB4;
  Real EA1, EA2, EPAL, EB1, EB2, EB3, EB4;
};

// Heights of the resultants above the bottom of the box (m).
struct COM7 {
  Real GY1A, GY2A, GYAP, GY1B, GY2B, GY3B, GY4B, GYD;
};

// Inner-section thrust, vertical loads and wing-wall loads.
struct COM8 {
  Real PD, ED;
  Real PV, EV, FV;
  Real PVI, EVI, FVI;
  Real PWAX, PWAY, PWBX, PWBY;
  Real MW;
};

// Reaction coefficients and shape factors.
struct COM9 {
  Real BETA, BETA0, BETAA, BETAB;
  Real ALFA, ALFB;
  Real ALF;  // dispersion coefficient of the latest evaluation
  std::array<Real, 4> unused;
};

// Displacement terms of the box.  DX and DZ double as working storage of the
// wing-wall stages before the compatibility system stores its solution.
struct COM0 {
  Real DX, DY, DZ, SI, SZ;
};

struct COMA {
  std::array<Real, 2> unused;
};

// Constants, soil and load data.
struct COMB {
  Real PI;
  Real GS, GC, K0, PHAI;
  Real NN, NNW, MN;
  Real unused9;
  Real HW1, HW2;
  Real PL, PHL;
};

// Pressure tables (nine rows, bottom first) and section-point values.
struct COMC {
  using Table = std::array<Real, 9>;
  // Working columns of the point-pressure kernel.
  Table Y, DDY, Z, BE, PPY, P0, PY;
  // Horizontal pressure at the seven section points.
  Table A0PY, A11PY, A1PY, A01PY, B0PY, B11PY, B1PY;
  // Cover depths.
  Real D0A, D0B, D11A, D11B, D1A, D1B, D01A;
  // Vertical earth pressures.
  Real PV0A, PV0B, PV11A, PV11B, PV1A, PV1B, PV01A;
  // Widths of the full-cover and rising-cover zones.
  Real AY11, BY11, AY1, BY1;
  // Bottom-slab reactions.
  Real QA0, QB0, QA11, QB11, QA1, QB1, QA01;
  // Equivalent earth-pressure coefficients.
  Real KEA0, KEA01, KEB0, KEA11, KEB11, KEA1, KEB1;
};

// Word 1 is the residual horizontal force RSH (kN).
struct COMD {
  Real RSH;
  std::array<Real, 2> unused;
};

struct COME {
  std::array<Real, 4> unused;
};

static_assert(sizeof(COM1) == 7 * 4);
static_assert(sizeof(COM2) == 10 * 4);
static_assert(sizeof(COM3) == 13 * 4);
static_assert(sizeof(COM4) == 5 * 4);
static_assert(sizeof(COM5) == 104 * 4);
static_assert(sizeof(COM6) == 14 * 4);
static_assert(sizeof(COM7) == 8 * 4);
static_assert(sizeof(COM8) == 13 * 4);
static_assert(sizeof(COM9) == 11 * 4);
static_assert(sizeof(COM0) == 5 * 4);
static_assert(sizeof(COMA) == 2 * 4);
static_assert(sizeof(COMB) == 13 * 4);
static_assert(sizeof(COMC) == 158 * 4);
static_assert(sizeof(COMD) == 3 * 4);
static_assert(sizeof(COME) == 4 * 4);

// All shared design quantities of one calculation.  A value-initialised
// Design is all zeros, the state every run starts from; the driver owns one
// and passes it by reference to each stage, so independent calculations never
// share anything.
struct Design {
  COM1 com1;
  COM2 com2;
  COM3 com3;
  COM4 com4;
  COM5 com5;
  COM6 com6;
  COM7 com7;
  COM8 com8;
  COM9 com9;
  COM0 com0;
  COMA coma;
  COMB comb;
  COMC comc;
  COMD comd;
  COME come;
};

static_assert(sizeof(Design) == (7 + 10 + 13 + 5 + 104 + 14 + 8 + 13 + 11 + 5 + 2 + 13 + 158 + 3 + 4) * 4);

}  // namespace truv
