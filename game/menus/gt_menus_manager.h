// GTMenusManager: the "Menus" scene's manager. The scene is one screen of panels switched on and
// off; the manager shows the game balance ("kKEYTOTALCASH") in `player_Cash` (each stored change,
// cash::changed, by the end of its frame, unless a count-up it was asked for runs), dispatches the
// main menu's buttons by the numeric tag of the pressed button (MenusBtnsTag), brings the main
// menu back from a panel, runs the exit dialog, the rate and controls-help buttons, opens the
// wallet's more-cash panel, counts the cash display up after a reward, and starts "Gameplay"
// when the level selection reports a clicked level (stops the music, logs LevelPlay with the
// level's number, shows the loading image, loads asynchronously).
//
// Lifetime: one per menu scene, not kept across loads. The first claims `instance`; a second in
// the same scene destroys its own node. `live()` is the instance while its node is not going.
// It is subscribed to GTLevelSelection::OnLvlClicked exactly while enabled (a Connection). As
// its scene goes it closes the wallet's more-cash panel and reward dialog, which would otherwise
// ride the persistent wallet canvas into the next scene.
// The sound, ads and analytics managers and the wallet are reached through their static
// instances; each step is skipped while its instance is absent. Main thread only.
//
// GTMoreGames: a button that opens the publisher's page in the store of the platform the game
// runs on (desktop: the web page, as on the web player).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/event.h"
#include "platform/core/node.h"
#include "platform/ui/ui.h"

class GTMenusManager final : public platform::Behaviour {
  BD_TYPE(GTMenusManager)
 public:
  enum class MenusBtnsTag : int32_t { MAINMENU = 0, SETTINGS = 1, EXIT = 2, LEVELSELECTION = 3, SHOP = 4,
                                      MOREGAMES = 5, RATEUS = 6 };

  static inline platform::Ref<GTMenusManager> instance;
  static GTMenusManager* live();

  platform::Ref<platform::AudioSource> coin_Adding_Sound;
  platform::Ref<platform::Text> player_Cash;
  platform::Ref<platform::Node> _mainmenuScreen;
  platform::Ref<platform::Node> _settingsScreen;
  platform::Ref<platform::Node> _exitScreen;
  platform::Ref<platform::Node> _levelSelection;
  platform::Ref<platform::Node> _shopScreen;
  platform::Ref<platform::Node> _moreGamesPopupScreen;
  platform::Ref<platform::Node> _controllsScreen;
  platform::Ref<platform::Node> _vehicalSelection;
  platform::Ref<platform::Node> _LoadingImage;
  int32_t temp_Cash = 0;
  int32_t cash = 0;

  void fields(platform::FieldVisitor& v) override;

  void SingleTon();
  void GTLevelSelection_OnLvlClicked();
  void menusButtonClick(platform::Node* btn);
  void backToMainMenuFrom(platform::Node* fromGameObj);
  void exitScreenBtnActions(platform::Node* btn);
  void GoToRateUs();
  void openControlls();
  void closeControlls();
  void Open_More_Cash_Dialogue();
  void Watch_One_Video();
  void Update_Player_Cash_Text(int32_t add_Cash);
  platform::Routine Cash_Animation();

 protected:
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void start() override;
  void lateUpdate() override;

 private:
  platform::Connection lvlClicked_;
  platform::Connection cashLink_;
  platform::RoutineId countUp_ = 0;
  bool cashChanged_ = false;  // the balance changed this frame: shown at the end of it
  void onCashChanged(std::string_view account, int32_t balance);
};

class GTMoreGames final : public platform::Behaviour {
  BD_TYPE(GTMoreGames)
 public:
  std::string publisherStoreName = "Orin Games";
  std::string appStoreDeveloperURL = "https://apps.apple.com/developer/orin-games/id0";

  void fields(platform::FieldVisitor& v) override {
    v("publisherStoreName", publisherStoreName);
    v("appStoreDeveloperURL", appStoreDeveloperURL);
  }
  void moreAppsButtonAction();
};

// NewGamesIconScript: a rotating icon for the publisher's other games. One of `NewGameButtons`
// shows at a time: the first for 15 s, every other for 9 s (the first switch 9 s after start).
// An icon's button opens the download prompt (`OpenNewGameMarket` with its game's package
// identifier, set in the scene); "now" opens that game's store page, "later" closes the prompt.
// A package identifier is checked before it goes into a URL: letters, digits, '.' and '_' only.
class NewGamesIconScript final : public platform::Behaviour {
  BD_TYPE(NewGamesIconScript)
 public:
  platform::Ref<platform::Node> newGamePopupPannel;
  std::vector<platform::Ref<platform::Node>> NewGameButtons;
  int32_t NewGameIconIndex = 0;
  std::string packageName;

  void fields(platform::FieldVisitor& v) override {
    v("newGamePopupPannel", newGamePopupPannel);
    v("NewGameButtons", NewGameButtons);
    v("NewGameIconIndex", NewGameIconIndex);
    v("packageName", packageName);
  }

  void ChangeNewGameIcons();
  void OpenNewGameMarket(const std::string& package);
  void downloadLater();
  void downloadNow();

 protected:
  void start() override;
  void onEnable() override;

 private:
  void scheduleChange(double seconds);
  platform::RoutineId change_ = 0;
  bool started_ = false;
};
