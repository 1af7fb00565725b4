// The battle's two small modal boxes on the text menu: a notice of one or more lines that waits for a
// confirmation, and a question with an accept and a decline row that reports the answer. Each lives in the
// scene's ownership list until answered, then plays its closing sound and calls the caller's function.
#pragma once

#include "battle/interface/hud/hud_support.h"
#include "qlib/basic_string.h"
#include "scene/pre_shared.h"

#include <functional>
#include <memory>

namespace quillon::Interface {

class notice_msgbox_t : public has_menu_t, public pre_shared::enable_pre_shared_from_this<notice_msgbox_t> {
  public:
    static constexpr int32_t input_priority = int32_t(0x80000003u);
    static constexpr int32_t draw_priority = 0x7FFFFF83;

    // One row per line ("+" at a line's start marks a row of the other kind); `shift` moves the box by half
    // layout widths. An empty text makes no box: the answer has expired and `on_close` is never called.
    static std::weak_ptr<notice_msgbox_t> create(core::core_t* scene, const wstring_t& text,
                                                 std::function<void()> on_close, float shift = 0.0f);
    // The text is battle text `text_id`.
    static std::weak_ptr<notice_msgbox_t> create(core::core_t* scene, int32_t text_id,
                                                 std::function<void()> on_close);

    notice_msgbox_t(const std::shared_ptr<notice_msgbox_t>& self, core::core_t* scene, const wstring_t& text,
                    std::function<void()> on_close, float shift);
    ~notice_msgbox_t() override;
    void on_suicide(bool destroying) override;

    core::core_t* scene = nullptr;
    bool decided = false;
    std::function<void()> on_close;
};

class query_msgbox_t : public has_menu_t, public pre_shared::enable_pre_shared_from_this<query_msgbox_t> {
  public:
    static constexpr int32_t input_priority = int32_t(0x80000003u);
    static constexpr int32_t draw_priority = 0x7FFFFF83;

    // An empty accept text shows battle text 1; the cursor starts on the accept row when `default_answer`.
    // Y decides the row under the cursor, N cancels; a cancel answers false.
    static std::weak_ptr<query_msgbox_t> create(core::core_t* scene, const wstring_t& question,
                                                const wstring_t& accept_text,
                                                std::function<void(bool)> on_answer, bool default_answer);
    static std::weak_ptr<query_msgbox_t> create(core::core_t* scene, const wstring_t& question,
                                                std::function<void(bool)> on_answer, bool default_answer);

    query_msgbox_t(const std::shared_ptr<query_msgbox_t>& self, core::core_t* scene,
                   const wstring_t& question, const wstring_t& accept_text,
                   std::function<void(bool)> on_answer, bool default_answer);
    ~query_msgbox_t() override;
    void on_suicide(bool destroying) override;

    core::core_t* scene = nullptr;
    bool default_answer = false;
    bool answer = false;
    std::function<void(bool)> on_answer;
};

} // namespace quillon::Interface
