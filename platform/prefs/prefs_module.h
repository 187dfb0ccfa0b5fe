// The prefs module: the engine's prefs store and the PlayerPrefs façade over it.
//
// On attach it opens <data folder>/prefs.db (or an in-memory store when `persistent` is false:
// benchmarks) and binds it to the façade; the dump gets a "prefs" section with every key. Each
// frame it retries the changes the bound store kept while another process held the file
// (Prefs::retryPending; nothing to do in the usual frame). On detach, after every scene was
// unloaded, the store is flushed and closed. With no engine, or an engine
// without this module, reads return the default and writes are lost with one error per run.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/core/engine.h"

namespace platform {

class Prefs;
class PrefsBatch;

class PrefsModule final : public Module {
 public:
  explicit PrefsModule(bool persistent = true);
  ~PrefsModule() override;
  const char* name() const override { return "prefs"; }
  void attach(Engine& engine) override;
  void frame(double unscaledDelta) override;
  void detach(Engine& engine) override;

  // The store the façade uses; null when none is bound.
  Prefs* store() const { return bound_; }
  // Binds another store (tests); null unbinds. The module keeps owning the one it opened.
  void bind(Prefs* store);
  // The bound store for a write; logs once per run that the change is lost when none is bound.
  Prefs* storeForWrite(std::string_view operation);

 private:
  bool persistent_;
  std::unique_ptr<Prefs> owned_;
  Prefs* bound_ = nullptr;
  bool reportedUnbound_ = false;
};

// The static façade game code calls (`PlayerPrefs::GetInt("kKEYTOTALCASH")`).
class PlayerPrefs {
 public:
  static void bind(Prefs* store);  // binds to the current engine's prefs module; null unbinds
  static Prefs* bound();
  // A store that goes away takes itself off the façade.
  static void forget(const Prefs* store);

  static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
  static void SetInt(std::string_view key, int32_t value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Writes every change of `batch` in one transaction (Prefs::commit); false when they are lost.
  static bool Commit(const PrefsBatch& batch);
};

}  // namespace platform
