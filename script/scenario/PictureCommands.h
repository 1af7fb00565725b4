// The bodies of the script commands that put pictures, sprites and transitions on the scenario screen and
// give them tracks and page animations. Texts arrive wide; an empty object name means the current object.
#pragma once

#include "script/scenario/SceneObjects.h"

#include <string>
#include <string_view>
#include <vector>

namespace scenario {

extern std::u16string currentObjectName;
extern TrackList pendingTracks;
extern int32_t spriteCounter;
extern double replayTime;

void LayerCommand(const std::u16string& picture, const std::u16string& name, int a, int r, int g, int b,
                  int priority, double width, double height);
void SpriteCommand(const std::u16string& file, const std::u16string& name, const std::string& animation,
                   double x, double y, int flags);
void EffectCommand(int type, double x, double y, int c1, int c2, int c3, int c4, int extra, double duration,
                   const std::u16string& name);
void PatchCommand(const std::u16string& picture, const std::u16string& name, int x, int y);
int PreloadAnimePage(const std::u16string& picture, const std::u16string& name, int x, int y);
void ApplyAnimePageCommand(const std::u16string& name, int page);
void SetAnimeCommand(const std::u16string& name, const std::string& animation, std::string_view definition);
void PlayAnimeCommand(const std::u16string& name, const std::string& animation);
void TransCommand(const std::u16string& name, const std::u16string& mask, float value);
// _clear: an empty name removes everything and resets the background colour.
void ClearCommand(const std::u16string& name);
void CurtainCommand(bool closing, double seconds);
void BlockThumbnailCommand(const std::u16string& name, bool flag);

// Appends the steps a page-animation definition describes ("s50p1-3w100-300a[x,y]"). Ranges are cut at 1,024
// pages, numbers at 999,999,999.
void ParseAnimeDefinition(std::string_view definition, std::vector<AnimeStep>& steps);
// Pastes a kept page into the layer (marker file and all); what the page runner uses.
void ApplyAnimePage(CLayer* layer, int page);
// Starts a page animation, drawing its waits anew.
void PlayAnime(CLayer* layer, const std::string& animation);

} // namespace scenario

using scenario::ApplyAnimePage;
using scenario::PlayAnime;
