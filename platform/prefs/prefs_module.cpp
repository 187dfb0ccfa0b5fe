/*
 * Routes static preference calls to whichever store the running engine's module has bound, and
 * ties the opened store's life to attach and detach. The store is looked up afresh on each call,
 * so a rebind takes effect at once. Reads fall back quietly, while writes go through
 * storeForWrite, which logs when the change has nowhere to go.
 */
#include "platform/prefs/prefs_module.h"

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"

namespace platform {

PrefsModule::PrefsModule(bool persistent) : persistent_(persistent) {}
PrefsModule::~PrefsModule() = default;

void PrefsModule::attach(Engine& engine) {
  owned_ = persistent_ ? Prefs::open(Application::dataDir() / "prefs.db") : Prefs::openInMemory();
  bound_ = owned_.get();
  // The callback reads bound_ when the dump is made, so it shows a store bound later and gives an
  // empty object after detach.
  engine.addDumpSection("prefs", [this] {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    if (bound_)
      for (const auto& [key, value] : bound_->all()) out[key] = value;
    return out;
  });
}

void PrefsModule::frame(double) {
  if (bound_) bound_->retryPending();
}

void PrefsModule::detach(Engine&) {
  // Cleared before the store is destroyed, so lookups made during its teardown find null rather
  // than a dying store.
  bound_ = nullptr;
  owned_.reset();
}

void PrefsModule::bind(Prefs* store) {
  bound_ = store;
  // Binding, even to null, rearms the error: the next write without a store logs again.
  reportedUnbound_ = false;
}

Prefs* PrefsModule::storeForWrite(std::string_view operation) {
  if (!bound_ && !reportedUnbound_) {
    reportedUnbound_ = true;
    log::error("PlayerPrefs." + std::string(operation) + " called with no prefs store bound; the change is lost");
  }
  return bound_;
}

// ---- PlayerPrefs -------------------------------------------------------------------------

namespace {
PrefsModule* prefsModule() { return Engine::currentModule<PrefsModule>(); }
Prefs* boundStore() { return prefsModule() ? prefsModule()->store() : nullptr; }
Prefs* storeForWrite(std::string_view operation) {
  if (PrefsModule* m = prefsModule()) return m->storeForWrite(operation);
  log::error("PlayerPrefs." + std::string(operation) + " called with no engine running; the change is lost");
  return nullptr;
}
}  // namespace

void PlayerPrefs::bind(Prefs* store) {
  if (PrefsModule* m = prefsModule()) m->bind(store);
}

Prefs* PlayerPrefs::bound() { return boundStore(); }

void PlayerPrefs::forget(const Prefs* store) {
  // A store that goes away while another is bound leaves that binding alone.
  if (PrefsModule* m = prefsModule(); m && m->store() == store) m->bind(nullptr);
}

int32_t PlayerPrefs::GetInt(std::string_view key, int32_t defaultValue) {
  Prefs* p = boundStore();
  return p ? p->getInt(key, defaultValue) : defaultValue;
}

void PlayerPrefs::SetInt(std::string_view key, int32_t value) {
  if (Prefs* p = storeForWrite("SetInt")) p->setInt(key, value);
}

bool PlayerPrefs::HasKey(std::string_view key) {
  Prefs* p = boundStore();
  return p && p->hasKey(key);
}

void PlayerPrefs::DeleteKey(std::string_view key) {
  if (Prefs* p = storeForWrite("DeleteKey")) p->deleteKey(key);
}

void PlayerPrefs::DeleteAll() {
  if (Prefs* p = storeForWrite("DeleteAll")) p->deleteAll();
}

bool PlayerPrefs::Commit(const PrefsBatch& batch) {
  Prefs* p = storeForWrite("Commit");
  return p && p->commit(batch);
}

}  // namespace platform
