#include "ui/menu2/Widgets.h"

#include "app/D3DApplication.h"
#include "app/DIApplication.h"
#include "app/Cursor.h"
#include "app/Settings.h"
#include "scene/system_hooks.h"
#include "ui/menu2/DrawScopes.h"

#include <cmath>

namespace menu2 {

namespace {

double WidgetsNow() {
    return quillon::scene_system::hooks().clock();
}

// Codes that cancel each other when both are pressed in one frame.
constexpr int32_t kPairs[][2] = {{1, 2},   {3, 4},   {9, 10},  {11, 12}, {13, 14},
                                 {15, 16}, {17, 18}, {19, 20}, {21, 22}};

BalloonMaker& Maker() {
    static BalloonMaker maker;
    return maker;
}

int32_t NextBalloonSerial() {
    static int32_t serial = 0;
    serial = NextStamp(serial);
    return serial;
}

} // namespace

void SetBalloonMaker(BalloonMaker maker) {
    Maker() = std::move(maker);
}

CWidgets& CWidgets::GetInstance() {
    static CWidgets* registry = new CWidgets;
    return *registry;
}

void CWidgets::Register(CWidget* widget) {
    Add(widget);
}

void CWidgets::Unregister(CWidget* widget) {
    CriticalSectionLock lock(GetCriticalSection());
    Remove(widget);
    if (focused == widget)
        focused = nullptr;
}

void CWidgets::Removed(CWidget* const&) {
    if (needsSort_)
        SortIfNeeded();
    else
        Reordered();
}

void CWidgets::Reordered() {
    if (elements_.empty()) {
        focused = nullptr;
        return;
    }
    CWidget* first = elements_.front().item;
    const uint32_t front = first->group;
    for (Element& e : elements_) {
        const bool active = e.item->group == front;
        if (e.item->groupActive != active) {
            e.item->groupActive = active;
            e.item->OnGroupActive(active);
        }
    }
    if (first != focused) {
        CWidget* old = focused;
        focused = first;
        if (old && Find(old) != elements_.end())
            old->OnFocus(false);
        first->OnFocus(true);
    }
}

CWidget* CWidgets::GetFront() {
    CriticalSectionLock lock(GetCriticalSection());
    SortIfNeeded();
    return elements_.empty() ? nullptr : elements_.front().item;
}

bool CWidgets::IsGroupLeader(CWidget* widget) {
    CriticalSectionLock lock(GetCriticalSection());
    SortIfNeeded();
    auto it = Find(widget);
    if (it == elements_.end())
        return false;
    return it == elements_.begin() || std::prev(it)->item->group != widget->group;
}

bool CWidgets::BringToFront(CWidget* widget) {
    CriticalSectionLock lock(GetCriticalSection());
    ResetBalloon();
    auto it = Find(widget);
    if (it == elements_.end() || it == elements_.begin())
        return true;
    if (!widget->inputEnabled)
        return false;
    Element e = *it;
    elements_.erase(it);
    elements_.push_front(e);
    needsSort_ = true;
    revision_ = NextStamp(revision_);
    return true;
}

void CWidgets::FrontFirstEnabled() {
    CriticalSectionLock lock(GetCriticalSection());
    ResetBalloon();
    for (auto it = elements_.begin(); it != elements_.end(); ++it) {
        if (!it->item->IsInputEnabled())
            continue;
        if (it != elements_.begin()) {
            Element e = *it;
            elements_.erase(it);
            elements_.push_front(e);
        }
        break;
    }
    needsSort_ = true;
    revision_ = NextStamp(revision_);
}

void CWidgets::RaiseGroup(CWidget* widget) {
    CriticalSectionLock lock(GetCriticalSection());
    ResetBalloon();
    const uint32_t old = widget->group;
    ++groupCounter;
    for (Element& e : elements_)
        if (e.item->group == old)
            e.item->group = groupCounter;
    widget->group = groupCounter;
    auto it = Find(widget);
    if (widget->inputEnabled && it != elements_.end() && it != elements_.begin()) {
        Element e = *it;
        elements_.erase(it);
        elements_.push_front(e);
    }
    needsSort_ = true;
    revision_ = NextStamp(revision_);
}

void CWidgets::NewGroup(CWidget* widget) {
    CriticalSectionLock lock(GetCriticalSection());
    ResetBalloon();
    widget->group = ++groupCounter;
    needsSort_ = true;
    revision_ = NextStamp(revision_);
}

void CWidgets::JoinGroup(CWidget* widget, CWidget* other) {
    CriticalSectionLock lock(GetCriticalSection());
    if (widget->group == other->group)
        return;
    widget->group = other->group;
    ResetBalloon();
    needsSort_ = true;
    revision_ = NextStamp(revision_);
}

CWidget* CWidgets::FocusNextMenu(CWidget* widget) {
    CriticalSectionLock lock(GetCriticalSection());
    SortIfNeeded();
    if (elements_.empty())
        return nullptr;
    if (!widget)
        widget = elements_.front().item;
    CWidget *next = nullptr, *lowest = nullptr;
    for (const Element& e : elements_) {
        CWidget* w = e.item;
        if (w == widget || !w->IsInputEnabled() || w->group != widget->group || !w->IsMenuForFocus())
            continue;
        if (w->serialId > widget->serialId && (!next || w->serialId < next->serialId))
            next = w;
        if (!lowest || w->serialId < lowest->serialId)
            lowest = w;
    }
    CWidget* chosen = next ? next : lowest ? lowest : widget;
    BringToFront(chosen);
    return chosen;
}

CWidget* CWidgets::FocusPrevMenu(CWidget* widget) {
    CriticalSectionLock lock(GetCriticalSection());
    SortIfNeeded();
    if (elements_.empty())
        return nullptr;
    if (!widget)
        widget = elements_.front().item;
    CWidget *prev = nullptr, *highest = nullptr;
    for (const Element& e : elements_) {
        CWidget* w = e.item;
        if (w == widget || !w->IsInputEnabled() || w->group != widget->group || !w->IsMenuForFocus())
            continue;
        if (w->serialId < widget->serialId && (!prev || w->serialId > prev->serialId))
            prev = w;
        if (!highest || w->serialId > highest->serialId)
            highest = w;
    }
    CWidget* chosen = prev ? prev : highest ? highest : widget;
    BringToFront(chosen);
    return chosen;
}

void CWidgets::ResetInput() {
    const DIApplication* in = DIApplication::Get();
    inputUsed = false;
    wheelAccumulator = in ? in->halfWheelStepMinusOne_ : 0;
    buttonStates.fill(0);
    events.clear();
    resendPointer = true;
}

std::array<bool, 25> CWidgets::PressedCodes(uint32_t* modifiers) const {
    std::array<bool, 25> p{};
    const DIApplication* in = DIApplication::Get();
    if (!in)
        return p;
    auto key = [&](int vk) { return (in->keys_[vk] & 0x80) != 0; };
    auto mouse = [&](int b) { return (in->mouse_state_.buttons[b] & 0x80) != 0; };
    auto pad = [&](int b) { return in->pad_ && (in->pad_state_.js.rgbButtons[b] & 0x80) != 0; };
    const bool shift = key(VK_SHIFT) || key(VK_LSHIFT) || key(VK_RSHIFT);
    uint32_t mods = 0;
    if (shift)
        mods |= kModShift;
    if (key(VK_CONTROL) || key(VK_LCONTROL) || key(VK_RCONTROL))
        mods |= kModCtrl;
    if (key(VK_MENU) || key(VK_LMENU) || key(VK_RMENU))
        mods |= kModAlt;
    if (mouse(0))
        mods |= kModMouse1;
    if (mouse(1))
        mods |= kModMouse2;
    if (mouse(2))
        mods |= kModMouse3;
    if (modifiers)
        *modifiers = mods;

    // The stick (merged with the POV) counts from half its deflection; the pad's y grows downward.
    bool up = false, down = false, left = false, right = false;
    if (in->pad_) {
        auto norm = [&](int32_t v) {
            const double range = v >= 0 ? double(in->rangeMax_) : -double(in->rangeMin_);
            return range > 0 ? v / range : 0.0;
        };
        const double sx = norm(in->pad_state_.combinedX), sy = norm(in->pad_state_.combinedY);
        if (std::sqrt(sx * sx + sy * sy) >= 0.5) {
            double a = std::atan2(sy, sx);
            if (a < 0)
                a += 2 * M_PI;
            if (a >= M_PI / 4 && a < 3 * M_PI / 4)
                down = true;
            else if (a >= 3 * M_PI / 4 && a < 5 * M_PI / 4)
                left = true;
            else if (a >= 5 * M_PI / 4 && a < 7 * M_PI / 4)
                up = true;
            else
                right = true;
        }
    }
    p[kCodeUp] = key(VK_UP) || key(VK_NUMPAD8) || up;
    p[kCodeDown] = key(VK_DOWN) || key(VK_NUMPAD2) || down;
    p[kCodeLeft] = key(VK_LEFT) || key(VK_NUMPAD4) || left;
    p[kCodeRight] = key(VK_RIGHT) || key(VK_NUMPAD6) || right;
    p[kCodePageUp] = (key(VK_PRIOR) && !shift) || pad(4) || mouse(4);
    p[kCodePageDown] = (key(VK_NEXT) && !shift) || pad(5) || mouse(3);
    p[kCodePageLeft] = key(VK_PRIOR) && shift;
    p[kCodePageRight] = key(VK_NEXT) && shift;
    p[kCodeTop] = key(VK_HOME) && !shift;
    p[kCodeBottom] = key(VK_END) && !shift;
    p[kCodeFirst] = key(VK_HOME) && shift;
    p[kCodeLast] = key(VK_END) && shift;
    p[kCodePrevMenu] = (key(VK_TAB) && shift) || pad(6);
    p[kCodeNextMenu] = (key(VK_TAB) && !shift) || pad(7);
    p[kCodeDecide] = key(VK_RETURN) || key(VK_NUMPAD_ENTER) || pad(0) || pad(3);
    p[kCodeCancel] = key(VK_ESCAPE) || key(VK_BACK) || key(VK_SPACE) || pad(1) || pad(2);
    p[kCodeMouseLeft] = mouse(0);
    p[kCodeMouseRight] = mouse(1);
    for (const auto& pair : kPairs)
        if (p[size_t(pair[0])] && p[size_t(pair[1])])
            p[size_t(pair[0])] = p[size_t(pair[1])] = false;
    return p;
}

void CWidgets::PlaceMouseStep() {
    if (mousePlacementCountdown > 0) {
        bool seen = false, asked = false, done = false;
        const uint32_t frontGroup = elements_.empty() ? 0 : elements_.front().item->group;
        Walk([&](CWidget* w) {
            if (w->lastDrawnFrame != lastDrawnSerial)
                return;
            seen = true;
            if (done || w->mousePlacement == 0 || !w->IsInputEnabled() || w->group != frontGroup)
                return;
            std::shared_ptr<CWidget> hold = w->weak_from_this().lock();
            asked = true;
            done = w->PlaceMouse(w->mousePlacement == 2, w->mousePlacementForce);
        });
        if (asked)
            mousePlacementCountdown = 0;
        else if (seen)
            --mousePlacementCountdown;
    }
    if (mousePlacementCountdown < 1)
        for (Element& e : elements_)
            e.item->mousePlacement = 0;
}

void CWidgets::LongCancelStep(const std::array<bool, 25>& pressed, uint32_t modifiers, int32_t x, int32_t y,
                              bool* longFlag) {
    *longFlag = false;
    std::shared_ptr<CWidget::CLongCancel> shared = CWidget::CurrentLongCancel();
    if (!shared)
        return;
    const bool suppressed = shared->state > 0 && std::isinf(shared->deadline);
    CWidget* front = elements_.empty() ? nullptr : elements_.front().item;
    *longFlag = front && front->WantsLongCancel() && !suppressed;
    const double now = WidgetsNow();
    if (pressed[kCodeCancel] || pressed[kCodeMouseRight]) {
        if (shared->state < 0)
            shared->deadline = now + 0.5;
        shared->state = 1;
        if (now >= shared->deadline) {
            if (pressed[kCodeCancel]) {
                events.push_back({kCodeCancel, modifiers | kKindPress, x, y});
            } else {
                events.push_back({kCodeMouseRight, modifiers | kKindPress, x, y});
                events.push_back({kCodeMouseRight, modifiers | kKindRelease, x, y});
            }
            buttonStates[kCodeCancel] = 0;
            buttonStates[kCodeMouseRight] = 0;
        }
    } else {
        if (shared->state > 0)
            shared->deadline = std::numeric_limits<double>::infinity();
        shared->state = -1;
    }
}

void CWidgets::Update(double dt) {
    const bool warpTarget = g_cursor.target.x >= 0;
    if (g_settings.cursorAutoMove && warpTarget)
        cursorWarpGrace = 2;
    DIApplication* in = DIApplication::Get();
    if (elements_.empty()) {
        if (inputUsed)
            ResetInput();
        if (hovered) {
            hovered = false;
            if (g_cursor.requested == 2)
                ApplyHoverCursor(nullptr);
        }
    } else if (in) {
        CriticalSectionLock lock(GetCriticalSection());
        inputUsed = true;
        SortIfNeeded();
        PlaceMouseStep();

        uint32_t modifiers = 0;
        const std::array<bool, 25> pressed = PressedCodes(&modifiers);
        int32_t px = INT_MIN, py = INT_MIN;
        POINT client{};
        const auto& system = quillon::scene_system::hooks();
        if (system.main_window_active() && system.cursor_position(&client)) {
            px = client.x;
            py = client.y;
        }
        if (px != lastX || py != lastY) {
            lastX = px;
            lastY = py;
            events.push_back({kCodePointer, modifiers, px, py});
            hovered = false;
        } else if (resendPointer) {
            events.push_back({kCodePointer, modifiers | kKindResend, px, py});
            hovered = false;
        }
        resendPointer = false;

        bool longFlag = false;
        LongCancelStep(pressed, modifiers, px, py, &longFlag);

        const double now = WidgetsNow();
        for (int32_t code = 1; code <= 24; ++code) {
            int32_t& state = buttonStates[size_t(code)];
            if (pressed[size_t(code)] || state == 1)
                continue;
            const bool wasDown = state == 2;
            state = 1;
            if (wasDown)
                events.push_back({code,
                                  modifiers | (code == kCodeCancel && longFlag ? kKindPress : kKindRelease),
                                  px, py});
        }
        for (int32_t code = 1; code <= 24; ++code) {
            if (!pressed[size_t(code)])
                continue;
            int32_t& state = buttonStates[size_t(code)];
            double& next = nextRepeat[size_t(code)];
            if (code == kCodeCancel && longFlag) {
                if (state == 1)
                    state = 2;
                continue;
            }
            if (state == 1) {
                state = 2;
                next = now + in->repeatDelay_;
                events.push_back({code, modifiers | kKindPress, px, py});
            } else if (state == 2 && now >= next) {
                events.push_back({code, modifiers | kKindRepeat, px, py});
                next = next + in->repeatInterval_ + (now - next) / 2;
            }
        }

        if (g_settings.wheelEnable && in->halfWheelStep_ > 0) {
            const int32_t s = in->halfWheelStep_;
            wheelAccumulator += in->mouse_state_.wheel;
            int32_t code = 0;
            if (wheelAccumulator < -s) {
                wheelAccumulator = in->halfWheelStepMinusOne_;
                code = kCodeWheelNegative;
            } else if (wheelAccumulator > s) {
                wheelAccumulator = -in->halfWheelStepMinusOne_;
                code = kCodeWheelPositive;
            }
            if (code) {
                if (buttonStates[size_t(code)] == 2) {
                    events.push_back({code, modifiers | kKindRepeat, px, py});
                } else {
                    events.push_back({code, modifiers | kKindPress, px, py});
                    events.push_back({code, modifiers | kKindRelease, px, py});
                }
            }
        }

        std::shared_ptr<CHasChangeMouseCursor> candidate;
        if (!events.empty()) {
            SortIfNeeded();
            const uint32_t frontGroup = elements_.empty() ? 0 : elements_.front().item->group;
            while (!events.empty()) {
                SInputEvent event = events.front();
                events.pop_front();
                Dispatch(event, frontGroup, &candidate);
            }
        }
        if (hovered)
            ApplyHoverCursor(candidate);
        else
            ApplyHoverCursor(nullptr);
    }
    BalloonStep(dt);
    if (!CAdvancables::Instance().Empty())
        CAdvancables::Instance().AdvanceAll(dt);
    if (cursorWarpGrace > 0 && (!g_settings.cursorAutoMove || !warpTarget))
        --cursorWarpGrace;
}

void CWidgets::Dispatch(SInputEvent event, uint32_t frontGroup,
                        std::shared_ptr<CHasChangeMouseCursor>* candidate) {
    uint32_t flags = 0;
    bool found = false, stop = false;
    Walk([&](CWidget* w) {
        if (stop)
            return;
        std::shared_ptr<CWidget> hold = w->weak_from_this().lock();
        if (w->IsInputEnabled() && w->group == frontGroup && w->lastDrawnFrame == lastDrawnSerial)
            flags = w->Input(event, flags) | kInputDelivered;
        if (flags & kInputOver) {
            hovered = true;
            if (!found) {
                auto* mix = dynamic_cast<CHasChangeMouseCursor*>(w);
                if (mix && mix->onChangeMouseCursor && hold) {
                    *candidate = std::shared_ptr<CHasChangeMouseCursor>(hold, mix);
                    found = true;
                }
            }
        }
        if (flags & kInputConsumed)
            stop = true;
    });
}

void CWidgets::ApplyHoverCursor(const std::shared_ptr<CHasChangeMouseCursor>& candidate) {
    auto& system = quillon::scene_system::hooks();
    if (hovered) {
        std::shared_ptr<CHasChangeMouseCursor> owner = cursorOwner.lock();
        if (candidate) {
            if (owner && owner != candidate && owner->onChangeMouseCursor)
                owner->onChangeMouseCursor(false);
            cursorOwner.reset();
            if (candidate->onChangeMouseCursor) {
                cursorOwner = candidate;
                if (candidate->onChangeMouseCursor(true))
                    return;
            }
        } else if (owner && owner->onChangeMouseCursor && owner->onChangeMouseCursor(true)) {
            return;
        }
        system.set_cursor_type(2);
        return;
    }
    std::shared_ptr<CHasChangeMouseCursor> owner = cursorOwner.lock();
    cursorOwner.reset();
    if (owner && owner->onChangeMouseCursor && owner->onChangeMouseCursor(false))
        return;
    system.set_cursor_type(1);
}

void CWidgets::DrawWidget(CWidget* widget, bool mask) {
    std::shared_ptr<CWidget> hold = widget->weak_from_this().lock();
    widget->lastDrawnFrame = frameSerial;
    widget->Draw(mask);
    if (mask) // the visible pass still draws it
        widget->lastDrawnFrame = int32_t(uint32_t(frameSerial) - 1u);
}

void CWidgets::Draw() {
    IDirect3DDevice9* device = ScopeDevice();
    if (!device)
        return;
    if (elements_.empty()) {
        DrawOpenBalloon();
        return;
    }
    CriticalSectionLock lock(GetCriticalSection());
    CDraw2DScope scope(false);
    if (stencil == 0) {
        stencil = -1;
        IDirect3DSurface9* depth = nullptr;
        if (SUCCEEDED(device->GetDepthStencilSurface(&depth)) && depth) {
            D3DSURFACE_DESC desc{};
            if (SUCCEEDED(depth->GetDesc(&desc))) {
                switch (desc.Format) {
                case D3DFMT_D15S1:
                    stencil = 1, stencilTop = 1;
                    break;
                case D3DFMT_D24S8:
                    stencil = 1, stencilTop = 0xFF;
                    break;
                case D3DFMT_D24X4S4:
                    stencil = 1, stencilTop = 0x0F;
                    break;
                default:
                    break;
                }
            }
            depth->Release();
        }
    }
    auto drawable = [&](CWidget* w) {
        return w->lastDrawnFrame != frameSerial && w->IsVisible() && w->group >= lowestDrawnGroup;
    };
    int groups = 0;
    if (stencil > 0) {
        bool any = false;
        uint32_t last = 0;
        SortIfNeeded();
        for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
            CWidget* w = it->item;
            if (!drawable(w))
                continue;
            if (!any || w->group != last)
                ++groups;
            any = true;
            last = w->group;
        }
    }
    if (groups > 1) {
        device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
        CRenderStateScope alphaTest(D3DRS_ALPHATESTENABLE, TRUE), alphaFunc(D3DRS_ALPHAFUNC, D3DCMP_GREATER),
            alphaRef(D3DRS_ALPHAREF, 0), zEnable(D3DRS_ZENABLE, TRUE), zWrite(D3DRS_ZWRITEENABLE, FALSE),
            zFunc(D3DRS_ZFUNC, D3DCMP_NEVER), stencilOn(D3DRS_STENCILENABLE, TRUE),
            stencilRef(D3DRS_STENCILREF), stencilMask(D3DRS_STENCILMASK, 0xFFFFFFFF),
            stencilWrite(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF), stencilFunc(D3DRS_STENCILFUNC, D3DCMP_ALWAYS),
            stencilFail(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP),
            stencilZFail(D3DRS_STENCILZFAIL, D3DSTENCILOP_REPLACE),
            stencilPass(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        // The reference value of each group, back to front: lower groups get lower values.
        auto pass = [&](bool mask) {
            int32_t reference = std::max(1, stencilTop - groups);
            bool first = true;
            uint32_t last = 0;
            Walk(
                [&](CWidget* w) {
                    if (!drawable(w))
                        return;
                    if (first || w->group != last)
                        reference = std::min(reference + 1, std::max(0, stencilTop - 1));
                    first = false;
                    last = w->group;
                    const bool active = w->groupActive;
                    if (mask) {
                        device->SetRenderState(D3DRS_STENCILREF, DWORD(active ? stencilTop : reference));
                    } else {
                        device->SetRenderState(D3DRS_STENCILFUNC,
                                               active ? D3DCMP_ALWAYS : D3DCMP_GREATEREQUAL);
                        device->SetRenderState(D3DRS_STENCILREF, DWORD(reference));
                    }
                    DrawWidget(w, mask);
                },
                true);
        };
        pass(true);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
        pass(false);
        device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
        DrawOpenBalloon();
        return;
    }
    Walk(
        [&](CWidget* w) {
            if (drawable(w))
                DrawWidget(w, false);
        },
        true);
    DrawOpenBalloon();
}

int32_t CWidgets::OpenBalloon(const std::u16string& text, float x, float y, int32_t a, int32_t b, int32_t c) {
    ResetBalloon();
    if (!g_settings.balloonEnable || text.empty())
        return 0;
    BalloonFactory factory;
    if (Maker()) {
        factory = Maker()(text, a, b, c);
    } else {
        factory = [text, a](long px, long py) {
            return BalloonPtr(CreateTextBalloon(int32_t(px), int32_t(py), text.c_str(), nullptr, a));
        };
    }
    if (!factory)
        return 0;
    auto request = std::make_unique<SBalloonRequest>();
    request->serial = NextBalloonSerial();
    request->factory = std::move(factory);
    request->x = x;
    request->y = y;
    request->delay = std::max(0.0, double(int32_t(g_settings.balloonTime)) / 1000.0);
    pendingBalloon = std::move(request);
    CriticalSectionLock lock(GetCriticalSection());
    SortIfNeeded();
    revisionAtOpening = revision_;
    return pendingBalloon->serial;
}

void CWidgets::CloseBalloon(int32_t serial) {
    if (serial == 0)
        return;
    if (serial == openSerial)
        ResetBalloon();
    else if (pendingBalloon && pendingBalloon->serial == serial)
        pendingBalloon.reset();
}

void CWidgets::ResetBalloon() {
    pendingBalloon.reset();
    openBalloon.reset();
    openSerial = 0;
}

void CWidgets::BalloonStep(double dt) {
    if (pendingBalloon) {
        pendingBalloon->delay -= dt;
        if (pendingBalloon->delay <= 0) {
            if (g_settings.balloonEnable) {
                BalloonPtr made = pendingBalloon->factory
                                      ? pendingBalloon->factory(long(std::trunc(pendingBalloon->x + 0.5f)),
                                                                long(std::trunc(pendingBalloon->y + 0.5f)))
                                      : BalloonPtr();
                if (made)
                    made->flags |= kBalloonOwnerDrawn;
                openBalloon = std::move(made);
                openSerial = openBalloon ? pendingBalloon->serial : 0;
            } else {
                openBalloon.reset();
                openSerial = 0;
            }
            pendingBalloon.reset();
            CriticalSectionLock lock(GetCriticalSection());
            SortIfNeeded();
            revisionAtOpening = revision_;
        }
    }
    if (pendingBalloon || openBalloon) {
        CriticalSectionLock lock(GetCriticalSection());
        SortIfNeeded();
        if (revision_ != revisionAtOpening || !g_settings.balloonEnable) {
            revisionAtOpening = revision_;
            ResetBalloon();
        }
    }
}

void CWidgets::DrawOpenBalloon() {
    if (!openBalloon)
        return;
    CRenderStateScope zEnable(D3DRS_ZENABLE, FALSE), zWrite(D3DRS_ZWRITEENABLE, FALSE),
        zFunc(D3DRS_ZFUNC, D3DCMP_LESSEQUAL), alphaTest(D3DRS_ALPHATESTENABLE, TRUE),
        alphaFunc(D3DRS_ALPHAFUNC, D3DCMP_GREATER), alphaRef(D3DRS_ALPHAREF, 0);
    CSamplerStateScope min(D3DSAMP_MINFILTER, D3DTEXF_POINT), mag(D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    CQuadDepthScope depth(0.0f);
    DrawBalloon(openBalloon.get());
}

void CWidgets::AdvanceSerial() {
    lastDrawnSerial = frameSerial;
    frameSerial = NextStamp(frameSerial);
}

} // namespace menu2
