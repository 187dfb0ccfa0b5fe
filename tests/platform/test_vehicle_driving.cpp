// How the shipped vehicles drive, measured on a flat road at full throttle, full lock and full
// brake: the bus like a city bus, the passenger car quicker and tighter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tests/platform/vehicle_fixtures.h"

namespace {

using vehicletest::Road;

struct Figures {
  double zeroTo50 = -1;  // s
  double topSpeed = 0;   // km/h
  double radius = 0;     // m, of the circle the node's origin runs at full lock
  double stop = -1;      // m, from 50 km/h to standing
};

// Full throttle from rest: the time to 50 km/h, then the speed it settles at.
void accelerate(Road& road, Figures& f) {
  Road::axes(1, 0);
  for (int i = 0; i < 60 * 50 && f.zeroTo50 < 0; ++i) {
    road.step();
    if (road.speed() >= 50) f.zeroTo50 = (i + 1) * vehicletest::kStep;
  }
  double best = 0;
  for (int i = 0; i < 120 * 50; ++i) {
    road.step();
    best = std::max(best, static_cast<double>(road.speed()));
  }
  f.topSpeed = best;
}

// A least-squares circle through ground positions: x^2 + z^2 + D x + E z + F = 0.
double circleRadius(const std::vector<glm::dvec2>& points) {
  double sxx = 0, sxz = 0, szz = 0, sx = 0, sz = 0, n = 0, sxr = 0, szr = 0, sr = 0;
  for (const auto& p : points) {
    const double r = p.x * p.x + p.y * p.y;
    sxx += p.x * p.x, sxz += p.x * p.y, szz += p.y * p.y, sx += p.x, sz += p.y, n += 1;
    sxr += p.x * r, szr += p.y * r, sr += r;
  }
  // Normal equations [sxx sxz sx; sxz szz sz; sx sz n] [D E F] = -[sxr szr sr], by Cramer.
  const glm::dmat3 a(sxx, sxz, sx, sxz, szz, sz, sx, sz, n);
  const glm::dvec3 b(-sxr, -szr, -sr);
  const double det = glm::determinant(a);
  glm::dmat3 ad = a, ae = a, af = a;
  ad[0] = b, ae[1] = b, af[2] = b;
  const double d = glm::determinant(ad) / det, e = glm::determinant(ae) / det, f = glm::determinant(af) / det;
  return std::sqrt(d * d / 4 + e * e / 4 - f);
}

// Full lock at a walking-pace crawl (10 km/h held with the throttle), once the wheels are round.
void turn(Road& road, Figures& f) {
  road.wrap = false;
  std::vector<glm::dvec2> points;
  for (int i = 0; i < 40 * 50; ++i) {
    const float vertical = std::clamp((10.0f - road.speed()) * 0.2f, -1.0f, 1.0f);
    Road::axes(vertical, 1);
    road.step();
    if (i >= 15 * 50) points.push_back({road.vehicle->position().x, road.vehicle->position().z});
  }
  f.radius = circleRadius(points);
}

// Up to 50 km/h, then full brake until it stands.
void brake(Road& road, Figures& f) {
  Road::axes(1, 0);
  for (int i = 0; i < 60 * 50 && road.speed() < 50; ++i) road.step();
  Road::axes(-1, 0);
  const double start = road.odometer;
  for (int i = 0; i < 30 * 50; ++i) {
    road.step();
    if (road.speed() < 0.5f) {
      f.stop = road.odometer - start;
      break;
    }
  }
}

Figures measure(const std::string& prefab) {
  Figures f;
  {
    Road road(prefab);
    road.controller->EnterVehicle();
    road.seconds(2);  // settled on its springs
    accelerate(road, f);
  }
  {
    Road road(prefab);
    road.controller->EnterVehicle();
    road.seconds(2);
    turn(road, f);
  }
  {
    Road road(prefab);
    road.controller->EnterVehicle();
    road.seconds(2);
    brake(road, f);
  }
  Road::axes(0, 0);
  std::printf("[ figures  ] %s: 0-50 km/h %.2f s, top %.1f km/h, full-lock radius %.2f m, 50-0 km/h %.1f m\n",
              prefab.c_str(), f.zeroTo50, f.topSpeed, f.radius, f.stop);
  return f;
}

TEST(VehicleDriving, ShippedVehiclesMeetTheirBands) {
  struct Case {
    const char* prefab;
    double zeroTo50Min, zeroTo50Max;
    double topMin, topMax;
    double radiusMin, radiusMax;
    double stopMax;
  };
  const Case cases[] = {
      {"city_bus", 8, 15, 70, 100, 9, 13, 35},
      // The passenger's car: quicker to 50, faster, a tighter circle, a shorter stop.
      {"passenger_car", 3, 7, 130, 180, 3.5, 7, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefab);
    const Figures f = measure(c.prefab);
    EXPECT_GE(f.zeroTo50, c.zeroTo50Min);
    EXPECT_LE(f.zeroTo50, c.zeroTo50Max);
    EXPECT_GE(f.topSpeed, c.topMin);
    EXPECT_LE(f.topSpeed, c.topMax);
    EXPECT_GE(f.radius, c.radiusMin);
    EXPECT_LE(f.radius, c.radiusMax);
    EXPECT_GT(f.stop, 0) << "stood still in the end";
    EXPECT_LE(f.stop, c.stopMax);
  }
}

}  // namespace

namespace {

// Let go at 30 km/h in Drive: rolling resistance, air and engine braking bring it to a stop on
// their own, in about the length of a city block and without creeping on.
TEST(VehicleDriving, LetGoAt30ItCoastsToAStop) {
  struct Case {
    const char* prefab;
    double minMetres, maxMetres;
  };
  const Case cases[] = {
      {"city_bus", 40, 100},
      {"passenger_car", 30, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefab);
    Road road(c.prefab);
    road.controller->EnterVehicle();
    road.seconds(2);
    Road::axes(1, 0);
    for (int i = 0; i < 60 * 50 && road.speed() < 30; ++i) road.step();
    ASSERT_GE(road.speed(), 30.0f);
    Road::axes(0, 0);
    const double start = road.odometer;
    double stopped = -1, seconds = 0;
    for (int i = 0; i < 120 * 50 && stopped < 0; ++i) {
      road.step();
      if (road.speed() < 0.5f) stopped = road.odometer - start, seconds = (i + 1) * vehicletest::kStep;
    }
    std::printf("[ figures  ] %s: let go at 30 km/h, stands after %.1f m and %.1f s\n", c.prefab, stopped, seconds);
    EXPECT_EQ(road.controller->gear(), platform::VehicleController::Gear::Drive);
    EXPECT_GE(stopped, c.minMetres) << "it coasts, it does not brake";
    EXPECT_LE(stopped, c.maxMetres);
    const double at = road.odometer;
    road.seconds(10);
    EXPECT_LT(road.odometer - at, 0.3) << "once stood, it stays";
  }
  Road::axes(0, 0);
}

}  // namespace
