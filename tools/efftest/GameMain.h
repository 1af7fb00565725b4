// The process that hosts a developer game on the process stack: the abstract game (CGameMain), the process
// that owns one (CGameProc, drawing the scene below it as its backdrop) and the one global handle through
// which the script functions reach the effect test bench.
#pragma once

#include "app/Process.h"
#include "tools/efftest/CameraObj.h"

#include <memory>
#include <string>

namespace lumenta {

class CEffTest;

// A game driven by a process: stepped, drawn and offered the window's messages while its process lives.
class CGameMain {
  public:
    explicit CGameMain(const char* name) : name(name ? name : "") {}
    virtual ~CGameMain() = default;
    CGameMain(const CGameMain&) = delete;
    CGameMain& operator=(const CGameMain&) = delete;

    virtual void Begin() {}
    virtual void Update(double dt) = 0;
    virtual void Draw() = 0;
    // 1 lets the window procedure go on.
    virtual int WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        (void)hwnd, (void)msg, (void)wParam, (void)lParam;
        return 1;
    }
    virtual void Prepare() {}
    virtual void OnActivate() {}
    virtual void Hook() {}

    std::string name;
    MouseCameraState mouseCamera; // the mouse camera control's drag and pending zoom
};

// The process part every game process shares: the backdrop walk over the stack.
class CGameProcBase : public CProcess {
  public:
    explicit CGameProcBase(const char* name) : CProcess(name) {}

  protected:
    // While this process is on top: the process below it that shows the scene (and the one under that when
    // the first is not the scenario player), drawn with this process's draw flag off.
    void DrawBackdrop(const std::string& gameName);
};

// The process of one game of type T (name: the game's name); the only strong owner of its game.
template <class T> class CGameProc : public CGameProcBase {
  public:
    CGameProc();
    ~CGameProc() override;

    bool Update(double dt) override {
        if (game) {
            game->Prepare();
            game->Update(dt);
        }
        return true;
    }
    bool Draw() override {
        DrawBackdrop(game ? game->name : std::string());
        if (game) {
            game->Prepare();
            game->Draw();
        }
        return true;
    }
    int WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (!game)
            return 1;
        game->Prepare();
        if (msg == WM_ACTIVATE && LOWORD(wParam) != 0)
            game->OnActivate();
        return game->WndProc(hwnd, msg, wParam, lParam);
    }
    void Hook() override {
        if (game)
            game->Hook();
    }

    std::shared_ptr<T> game;
    CGameProc** handleSlot = nullptr; // cleared when the process dies
};

using EffTestProc = CGameProc<CEffTest>;

// The one effect test bench process, or null; the script functions and the process's destructor change it.
extern EffTestProc* EffTestHandle;

// How the bench process makes its game (the efftest program installs its picker bench); null restores the
// plain bench.
using EffTestFactory = std::shared_ptr<CEffTest> (*)();
void SetEffTestFactory(EffTestFactory factory);
std::shared_ptr<CEffTest> MakeEffTest();

} // namespace lumenta
