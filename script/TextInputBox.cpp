#include "script/TextInputBox.h"

#include "app/D3DApplication.h"
#include "app/MainLoop.h"
#include "app/Startup.h"
#include "qlib/VersionBlock.h"

#include <algorithm>
#include <cmath>

namespace {

void DrawBox(void* user) {
    static_cast<TextInputBox*>(user)->Draw();
}

bool IsSurrogateLead(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool IsSurrogateTrail(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

} // namespace

TextInputBox::~TextInputBox() = default;

TextInputBox& TextInputBox::Instance() {
    static TextInputBox box;
    return box;
}

void TextInputBox::Open(std::shared_ptr<INPUTTEXTINFO> request) {
    if (request_)
        Close(false);
    if (!request)
        return;
    request_ = std::move(request);
    request_->accepted = 0;
    request_->state = 2;
    text_ = request_->second;
    caret_ = text_.size();
    SetProgramDialog(this);
    if (!registered_) {
        AddPostDrawCallback(&DrawBox, this);
        registered_ = true;
    }
}

void TextInputBox::Close(bool accept) {
    if (!request_)
        return;
    if (accept) {
        request_->second = text_;
        request_->accepted = 1;
    }
    request_->state = 3;
    request_.reset();
    SetProgramDialog(nullptr);
    if (registered_) {
        RemovePostDrawCallback(&DrawBox, this);
        registered_ = false;
    }
}

void TextInputBox::Shutdown() {
    Close(false);
    font_.Release();
}

bool TextInputBox::HandleMessage(HWND, UINT msg, WPARAM wParam, LPARAM) {
    if (!request_)
        return false;
    switch (msg) {
    case WM_CHAR: {
        char16_t c = (char16_t)wParam;
        if (c < 0x20 || c == 0x7F)
            return true; // Enter, Escape and Backspace come as keys
        if (text_.size() < (size_t)std::max(0, request_->maxLength)) {
            text_.insert(text_.begin() + (ptrdiff_t)caret_, c);
            ++caret_;
        }
        return true;
    }
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_RETURN:
            Close(true);
            break;
        case VK_ESCAPE:
            Close(false);
            break;
        case VK_BACK:
            if (caret_ > 0) {
                size_t n =
                    caret_ >= 2 && IsSurrogateTrail(text_[caret_ - 1]) && IsSurrogateLead(text_[caret_ - 2])
                        ? 2
                        : 1;
                text_.erase(caret_ - n, n);
                caret_ -= n;
            }
            break;
        case VK_DELETE:
            if (caret_ < text_.size()) {
                size_t n = caret_ + 1 < text_.size() && IsSurrogateLead(text_[caret_]) ? 2 : 1;
                text_.erase(caret_, n);
            }
            break;
        case VK_LEFT:
            if (caret_ > 0)
                caret_ -= caret_ >= 2 && IsSurrogateTrail(text_[caret_ - 1]) ? 2 : 1;
            break;
        case VK_RIGHT:
            if (caret_ < text_.size())
                caret_ += caret_ + 1 < text_.size() && IsSurrogateLead(text_[caret_]) ? 2 : 1;
            break;
        case VK_HOME:
            caret_ = 0;
            break;
        case VK_END:
            caret_ = text_.size();
            break;
        default:
            break;
        }
        return true;
    case WM_KEYUP:
    case WM_SYSCHAR:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MOUSEWHEEL:
        return true;
    default:
        return false;
    }
}

void TextInputBox::Draw() {
    D3DApplication* app = D3DApplication::Get();
    if (!request_ || !app || !app->device)
        return;
    const RECT& pic = g_picture.rect;
    double scale = (pic.right - pic.left) / 1280.0;
    if (!font_.Get(std::max(12, (int)std::lround(24 * scale))))
        return;
    SetOverlayBlendStates();

    auto at = [&](double x, double y) {
        return POINT{pic.left + (LONG)(x * scale), pic.top + (LONG)(y * scale)};
    };
    POINT tl = at(320, 240), br = at(960, 460);
    RECT panel{tl.x, tl.y, br.x, br.y};
    D3D_ColorFill(&panel, 0xE0101830);
    POINT etl = at(352, 370), ebr = at(928, 420);
    RECT edit{etl.x, etl.y, ebr.x, ebr.y};
    D3D_ColorFill(&edit, 0xFF000000);

    auto draw = [&](POINT p, const std::u16string& s, D3DCOLOR colour) { font_.Draw(p.x, p.y, s, colour); };
    const quillon::wstring_t& title = GetAppTitle();
    draw(at(344, 256), std::u16string(title.c_str()), 0xFFA0B0D0);
    draw(at(352, 310), request_->first, 0xFFFFFFFF);
    std::u16string shown = text_.substr(0, caret_) + u"|" + text_.substr(caret_);
    draw(at(364, 380), shown, 0xFFFFFFFF);
}
