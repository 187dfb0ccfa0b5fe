// One scene's navigation state, shared by the module and the agents' code. Not exposed.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "detour_free_internal.h"
#include "platform/core/scene.h"
#include "platform/nav/bake.h"
#include "platform/nav/nav.h"

namespace platform::nav {

using NavMeshPtr = Owned<dtNavMesh, dtFreeNavMesh>;
using NavQueryPtr = Owned<dtNavMeshQuery, dtFreeNavMeshQuery>;
using CrowdPtr = Owned<dtCrowd, dtFreeCrowd>;

// A bake running on a worker; the worker only touches this.
struct BakeJob {
  NavInput input;
  NavBakeSettings settings;
  NavMeshData result;
  std::string error;
  bool ok = false;
  double milliseconds = 0;
  std::atomic<bool> done{false};
};

struct NavWorld {
  enum class State { Waiting, Baking, Ready, Failed };
  static constexpr int kMaxAgents = 512;
  static constexpr float kMaxAgentRadius = 2.0f;

  uint32_t id = 0;
  Scene* scene = nullptr;  // valid while anything of it is registered: the world goes first
  std::string sceneName;
  State state = State::Waiting;
  std::string source;      // "file", "baked", "memory"
  int surfaces = 0;        // enabled surfaces registered
  std::vector<Ref<NavMeshAgent>> agents;
  uint64_t hash = 0;
  int polygons = 0, tiles = 0;
  NavMeshPtr mesh;
  NavQueryPtr query;
  CrowdPtr crowd;
  int32_t filterMasks[DT_CROWD_MAX_QUERY_FILTER_TYPE] = {};
  int filtersUsed = 0;
  bool filterWarned = false;
  std::shared_ptr<BakeJob> job;
  std::thread worker;

  ~NavWorld() {
    if (worker.joinable()) worker.join();
  }
};

// Loads baked data into a Detour mesh and query. False with *error when Detour refuses it.
bool loadDetour(const NavMeshData& data, NavWorld& world, std::string* error);

}  // namespace platform::nav
