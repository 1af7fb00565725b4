// Sprite animation: starting an animation, stepping one sprite through its compiled stream, stepping all.
#include "graphics/sprite/ISprite.h"

#include "app/DirectSound.h"
#include "app/Volume.h"
#include "graphics/sprite/SpriteRegistry.h"
#include "platform/win32/byteorder.h"
#include "qlib/log.h"

#include <cmath>
#include <utility>

namespace {

// Set while StartAnimation runs its first step.
bool g_starting = false;

bool IsFrame(uint16_t word) {
    return word != kSpriteListEnd && word != kSpriteEvent && word != kSpriteSound;
}

float ReadFloat(const uint16_t* words) {
    uint8_t bytes[4];
    put_le_u16(bytes, words[0]);
    put_le_u16(bytes + 2, words[1]);
    return le_f32(bytes);
}

} // namespace

bool ISprite::SetAnimation(const char* name, uint32_t newFlags, double startTime) {
    const SpriteAnimation* animation = GetAnimation(name);
    return animation ? StartAnimation(animation, newFlags, startTime) : false;
}

bool ISprite::StartAnimation(const SpriteAnimation* animation, uint32_t newFlags, double startTime) {
    if (data == nullptr || animation == nullptr)
        return false;
    animationName = animation->name;
    loopStart = commandPosition = animation->Commands();
    listPosition = nullptr;
    moveStep = D3DXVECTOR3(0, 0, 0);
    frameId = -1;
    frameDurationMs = 20;
    speed = 1.0f;
    animationClock = listDuration = listClock = frameClock = 0;
    moveCount = movesDone = 0;
    inList = 0;
    flags = newFlags;
    g_starting = true;
    Step(startTime);
    g_starting = false;
    return true;
}

void ISprite::ApplyMoves(uint32_t n) {
    if (n == 0)
        return;
    if (data->extended) {
        offset3D += moveStep * (float)n;
        return;
    }
    const float sx = (flags & SPRITE_MIRROR_X) ? -1.0f : 1.0f, sy = (flags & SPRITE_MIRROR_Y) ? -1.0f : 1.0f;
    x += std::trunc(sx * moveStep.x * (float)n);
    y += std::trunc(sy * moveStep.y * (float)n);
}

void ISprite::PlaySound(uint16_t slot) {
    if (slot >= kSpriteMaxSounds)
        return;
    DSSound* sound = data->sounds[slot];
    if (sound == nullptr || sound->buffer == nullptr)
        return;
    sound->SetVolume(quillon::sound::se_level(quillon::sound::g_sound_level) - 10000);
    sound->buffer->Play(0, 0, 0);
}

bool ISprite::FireEvent(int event) {
    if (onEvent == nullptr)
        return true;
    const int32_t self = id;
    const int keep = onEvent(this, event, eventUser);
    if (!spriteregistry::IsLive(this, self))
        return false; // the callback destroyed the sprite itself
    if (keep == 0) {
        delete this;
        return false;
    }
    return true;
}

bool ISprite::Step(double dt) {
    if (data == nullptr)
        return false;
    drawnThisFrame = 0;
    const bool starting = g_starting;
    if (!starting && dt == 0)
        return true;
    if (loopStart == nullptr || !(flags & SPRITE_PLAYING))
        return true;
    const double scaled = speed * dt;
    animationClock += scaled;
    listClock += scaled;
    frameClock += scaled;
    bool fresh = false;
    switch (StepLists(dt, starting, fresh)) {
    case ListStep::Stopped:
        return false;
    case ListStep::Ended:
        return true;
    case ListStep::Continue:
        break;
    }
    if (scaled > 0 && onStep) {
        const int32_t self = id;
        const int keepGoing = onStep(this, scaled, stepUser);
        if (!spriteregistry::IsLive(this, self) || keepGoing == 0)
            return false;
    }
    return AdvanceFrames(fresh);
}

// The list boundary: finishes the list in progress and fetches the next command group, passing as many
// lists as the list clock covers (one at a start).
ISprite::ListStep ISprite::StepLists(double dt, bool starting, bool& fresh) {
    const int32_t self = id;
    bool endSeen = false, timeSinceEnd = false;
    while (starting || listClock > listDuration) {
        if (inList && listPosition) {
            for (;;) {
                const uint16_t w = *listPosition;
                if (w == kSpriteListEnd)
                    break;
                if (w == kSpriteEvent) {
                    const int event = listPosition[1] & 0xFF;
                    listPosition += 2;
                    if (!FireEvent(event))
                        return ListStep::Stopped;
                    continue;
                }
                if (w == kSpriteSound) {
                    listPosition += 2; // sounds of passed frames stay silent
                    continue;
                }
                frameId = w;
                ++listPosition;
                if (movesDone < moveCount) {
                    ApplyMoves(1);
                    ++movesDone;
                }
            }
            inList = 0;
        }
        if (movesDone < moveCount)
            ApplyMoves(moveCount - movesDone);
        movesDone = 0;
        if (dt > 0) {
            listClock -= listDuration;
            frameClock = listClock;
        }

        // Fetch the next command group.
        uint32_t listFrames = 0;
        for (;;) {
            const uint16_t w = *commandPosition;
            if (w == kSpriteEnd) {
                if (onEnd) {
                    const int keep = onEnd(this, listClock, endUser);
                    if (!spriteregistry::IsLive(this, self) || keep == 0)
                        return ListStep::Stopped;
                }
                const double t = listClock;
                commandPosition = loopStart;
                frameDurationMs = 20;
                animationClock = t;
                listDuration = 0;
                frameClock = t;
                if (!(flags & SPRITE_LOOP)) {
                    flags &= ~SPRITE_PLAYING;
                    return ListStep::Ended;
                }
                if (endSeen && !timeSinceEnd) {
                    // A whole pass that takes no time would loop here for ever.
                    quillon::log_print("ISprite::Step: animation \"%s\" takes no time; stopped",
                                       animationName.c_str());
                    flags &= ~SPRITE_PLAYING;
                    return ListStep::Ended;
                }
                endSeen = true;
                timeSinceEnd = false;
                continue;
            }
            if (w == kSpriteDuration) {
                frameDurationMs = commandPosition[1];
                commandPosition += 2;
                continue;
            }
            break;
        }
        if (*commandPosition == kSpriteFrameList) {
            listPosition = commandPosition + 1;
            const uint16_t* p = listPosition;
            while (*p != kSpriteListEnd) {
                if (*p == kSpriteEvent || *p == kSpriteSound)
                    p += 2;
                else {
                    ++listFrames;
                    ++p;
                }
            }
            commandPosition = p + 1;
            listDuration = frameDurationMs * (double)listFrames * 0.001;
            moveCount = moveStep != D3DXVECTOR3(0, 0, 0) ? listFrames : 0;
            inList = 1;
            if (listDuration > 0)
                timeSinceEnd = true;
        } else {
            moveCount = 0;
            inList = 0;
        }
        movesDone = 0;
        if (*commandPosition == kSpriteMove) {
            const uint16_t* m = commandPosition + 1;
            D3DXVECTOR3 move;
            if (data->extended) {
                move = D3DXVECTOR3(ReadFloat(m), ReadFloat(m + 2), ReadFloat(m + 4));
                commandPosition = m + 6;
            } else {
                move = D3DXVECTOR3((float)(int16_t)m[0], (float)(int16_t)m[1], 0.0f);
                commandPosition = m + 2;
            }
            // A move without a frame list before it has nothing to spread over: it is ignored.
            if (listFrames > 0) {
                moveStep = move / (float)listFrames;
                moveCount = move != D3DXVECTOR3(0, 0, 0) ? listFrames : 0;
            }
        }
        fresh = true;
        if (starting)
            break;
    }
    return ListStep::Continue;
}

// Shows the frames whose time has come; events and sounds between frames fire just before the next frame.
bool ISprite::AdvanceFrames(bool fresh) {
    for (;;) {
        if (!fresh && !(frameClock > frameDurationMs * 0.001))
            return true;
        if (listPosition == nullptr)
            return true;
        for (;;) {
            const uint16_t w = *listPosition;
            if (w == kSpriteListEnd) {
                inList = 0;
                break;
            }
            if (w == kSpriteEvent) {
                const int event = listPosition[1] & 0xFF;
                listPosition += 2;
                if (!FireEvent(event))
                    return false;
                continue;
            }
            if (w == kSpriteSound) {
                PlaySound(listPosition[1]);
                listPosition += 2;
                continue;
            }
            break;
        }
        if (!fresh)
            frameClock -= frameDurationMs * 0.001;
        if (IsFrame(*listPosition)) {
            frameId = *listPosition;
            ++listPosition;
        }
        if (movesDone < moveCount) {
            ApplyMoves(1);
            ++movesDone;
        }
        fresh = false;
        if (*listPosition == kSpriteListEnd) {
            inList = 0;
            return true;
        }
    }
}

void ISprite::UpdateAll(double dt) {
    const std::vector<ISprite*>& sprites = spriteregistry::Sprites();
    if (dt == 0) {
        for (ISprite* s : sprites)
            s->drawnThisFrame = 0;
        return;
    }
    std::vector<std::pair<ISprite*, int32_t>> pass;
    pass.reserve(sprites.size());
    for (ISprite* s : sprites)
        pass.emplace_back(s, s->id);
    for (const auto& [sprite, spriteId] : pass)
        if (spriteregistry::IsLive(sprite, spriteId) && sprite->layer == 0)
            sprite->Step(dt);
}
