// "Gestionnaire des Mémoires SQL": the edit form, then the memory list grouped
// by category, with edit and delete buttons on each row.
#include "fonts.h"
#include "gui/app/frequency_text.h"
#include "gui/app/memory_form.h"
#include "gui/app/memory_list.h"
#include "gui/app/memory_recall.h"
#include "memory_rows.h"
#include "panels.h"
#include "widgets.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>

namespace kestrane {
namespace {

constexpr const char* kTitle = "Gestionnaire des Mémoires SQL";
constexpr Rgb kListHeading{220, 220, 220};
constexpr Rgb kDetailGrey{96, 96, 96};
constexpr Rgb kErrorRed{255, 82, 82};
constexpr ImU32 kFormBorder = IM_COL32(60, 60, 68, 255);
constexpr float kFormPadding = 8.0f;
constexpr float kColumnGap = 8.0f;
// The upper bound of the list's scroll area; scrolling_list shrinks the area below this when the
// content is shorter.
constexpr float kListMaxHeight = 210.0f;
constexpr float kRowPadding = 4.0f;
// The modal's label and ID in one string; the same string opens, tests and begins the modal in
// delete_question.
constexpr const char* kDeleteQuestion = "Confirmation##delete_memory";

// The combo's closed text: the mode's name, capital first letter only ("Lsb").
std::string closed_text(Mode mode) {
    // Every letter after the first is lowered, and the first is left as mode_text gives it. The
    // cast to unsigned char keeps tolower defined for bytes above 127.
    std::string text(mode_text(mode));
    std::transform(text.begin() + 1, text.end(), text.begin() + 1,
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return text;
}

// A text field over a stored text: the emoji go through the field as private-use
// characters, so typing elsewhere in it keeps them.
void text_field(const char* id, std::string& stored, float width) {
    // The field's text is rebuilt from stored every frame and written back only when InputText
    // reports an edit. So stored stays the only copy of the value, and an untouched field never
    // rewrites it.
    std::string edited = editable_text(stored);
    ImGui::SetNextItemWidth(width);
    if (ImGui::InputText(id, &edited)) stored = stored_text(edited);
}

// Draws a label followed by one selectable per choice, each as wide as its text. The one whose
// value equals field shows as selected, and a click sets field to that value. A field holding none
// of the values shows no choice selected.
template <class T, std::size_t N>
void choice_row(const char* label, T& field, const std::array<std::pair<const char*, T>, N>& choices) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    for (const auto& [text, value] : choices) {
        ImGui::SameLine();
        if (ImGui::Selectable(text, field == value, ImGuiSelectableFlags_None, ImGui::CalcTextSize(text)))
            field = value;
    }
}

constexpr std::array<std::pair<const char*, std::uint8_t>, 3> kFilters{
    {{"FIL1", 1}, {"FIL2", 2}, {"FIL3", 3}}};
constexpr std::array<std::pair<const char*, std::uint8_t>, 3> kPreamps{
    {{"OFF", 0}, {"AMP1", 1}, {"AMP2", 2}}};

void form_contents(AppState& app, float width) {
    MemoryForm& form = app.memory_form;
    // A form with an editing id is editing a stored memory; the title, the submit label and the
    // Annuler button all follow from this.
    const bool editing = form.editing_id.has_value();
    {
        FontScope font(13, true);
        coloured_text(kCardHeadingColour, editing ? "Modifier la mémoire" : "➕ Ajouter une mémoire");
    }
    // Two columns with kColumnGap between them, never narrower than 40 points; a width of 600
    // gives (600 − 8) / 2 = 296 for each.
    const float column = std::max((width - kColumnGap) / 2.0f, 40.0f);

    ImGui::BeginGroup();
    ImGui::TextUnformatted("Catégorie / Bande :");
    text_field("##category", form.category, column);
    for (std::size_t i = 0; i < kCategoryPicks.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        // A pick writes its category straight into the stored field, without going through
        // stored_text.
        if (ImGui::SmallButton(kCategoryPicks[i].label)) form.category = kCategoryPicks[i].category;
    }
    ImGui::EndGroup();
    ImGui::SameLine(0.0f, kColumnGap);
    ImGui::BeginGroup();
    ImGui::TextUnformatted("Description / Nom :");
    text_field("##name", form.name, column);
    ImGui::EndGroup();

    ImGui::BeginGroup();
    ImGui::TextUnformatted("Fréquence (MHz) :");
    ImGui::SetNextItemWidth(column);
    ImGui::InputText("##frequency", &form.frequency_text);
    ImGui::EndGroup();
    ImGui::SameLine(0.0f, kColumnGap);
    ImGui::BeginGroup();
    ImGui::TextUnformatted("Mode :");
    ImGui::SetNextItemWidth(100.0f);
    // Closed, the combo shows the mode in capitalised form; its entries list the full mode_text of
    // every mode in kModes.
    if (ImGui::BeginCombo("##edit_mode_cb", closed_text(form.mode).c_str())) {
        for (const Mode mode : kModes) {
            const std::string text(mode_text(mode));
            if (ImGui::Selectable(text.c_str(), form.mode == mode)) form.mode = mode;
        }
        ImGui::EndCombo();
    }
    ImGui::EndGroup();

    ImGui::Checkbox("Mode DATA (D)", &form.is_data);
    ImGui::SameLine(0.0f, 16.0f);
    choice_row("Filtre :", form.filter, kFilters);
    ImGui::SameLine(0.0f, 16.0f);
    choice_row("P.AMP :", form.preamp, kPreamps);

    if (ImGui::Button("Capturer l'état actuel")) capture_live_state(app);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Remplit le formulaire avec l'état en direct.");
    ImGui::SameLine();
    // The submit button is greyed and takes no click while form_valid rejects the form.
    ImGui::BeginDisabled(!form_valid(form));
    if (ImGui::Button(editing ? "Enregistrer les Modifications" : "➕ Ajouter à la Base"))
        submit_memory_form(app);
    ImGui::EndDisabled();
    if (editing) {
        ImGui::SameLine();
        if (ImGui::Button("Annuler")) cancel_memory_edit(app);
    }
    if (!form.error.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(kErrorRed));
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(form.error.c_str());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
    }
}

// The form in a frame as wide as the window.
void framed_form(AppState& app) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    // The contents start kFormPadding in from the frame's corner and get the width less both
    // paddings, so a 634-point window gives the form 618.
    ImGui::SetCursorScreenPos(ImVec2(origin.x + kFormPadding, origin.y + kFormPadding));
    ImGui::BeginGroup();
    form_contents(app, width - 2 * kFormPadding);
    ImGui::EndGroup();
    // The frame's bottom is known only after the contents are laid out, so the border is drawn
    // afterwards from the group's rectangle.
    const float bottom = ImGui::GetItemRectMax().y + kFormPadding;
    ImGui::GetWindowDrawList()->AddRect(origin, ImVec2(origin.x + width, bottom), kFormBorder, 4.0f);
    ImGui::SetCursorScreenPos(ImVec2(origin.x, bottom));
    // Back at the left edge below the frame, a zero-height spacer of full width registers the
    // frame as one item, so the next item follows it.
    ImGui::Dummy(ImVec2(width, 0.0f));
}

float button_width(const char* label) {
    // The label's width up to any "##", plus the frame padding on both sides, which is the width
    // Button gives the same label.
    return ImGui::CalcTextSize(label, nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x;
}

void list_heading(AppState& app) {
    {
        FontScope font(13, true);
        ImGui::AlignTextToFramePadding();
        coloured_text(kListHeading, "Liste des Mémoires Actuelles");
    }
    const char* expand = "➕ Tout Déplier";
    const char* collapse = "➖ Tout Replier";
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float right = ImGui::GetWindowContentRegionMax().x;
    // The two buttons end at the content's right edge, but never start left of where the heading
    // ended.
    ImGui::SameLine(
        std::max(right - button_width(expand) - spacing - button_width(collapse), ImGui::GetCursorPosX()));
    // A command of 0 collapses every category and 1 opens every one. draw_memories_window sets it
    // to 2 after each frame, so a command lasts one frame.
    if (ImGui::Button(collapse)) app.memory_expand_command = 0;
    ImGui::SameLine();
    if (ImGui::Button(expand)) app.memory_expand_command = 1;
}

// What a row's buttons asked for; done once the list is drawn, because both
// reload the list the rows are drawn from.
struct RowAction {
    // The last assignment in a frame is the one carried out. The memory is a copy, so it survives
    // the reload the action may cause.
    enum Kind { None, Edit, Delete, Recall } kind = None;
    Memory memory;
};

void memory_row(const AppState& app, const Memory& memory, RowAction& action) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // A button's frame height plus kRowPadding above and below, so buttons placed kRowPadding
    // below the top fill the row exactly.
    const float height = ImGui::GetFrameHeight() + 2 * kRowPadding;
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + ImGui::GetContentRegionAvail().x, min.y + height);
    // Rows scrolled out of view only take their place.
    if (!ImGui::IsRectVisible(min, max)) {
        ImGui::Dummy(ImVec2(max.x - min.x, height));
        return;
    }
    bool hovered = false;
    if (memory_row_area(height, &hovered)) action = {RowAction::Recall, memory};
    // Where the next row starts, taken before the buttons move the cursor and restored at the end
    // of the row.
    const ImVec2 next = ImGui::GetCursorScreenPos();
    paint_memory_row(min, max, memory_near(memory.frequency, app.radio.active().hz), hovered,
                     kToolWindowGround, true);

    // The buttons from the right edge: "🗑" rightmost, "✏" to its left.
    const std::string trash = display_text("🗑");
    const float trash_x = max.x - kRowPadding - button_width(trash.c_str());
    const float pencil_x = trash_x - style.ItemSpacing.x - button_width("✏");
    const float y = min.y + kRowPadding;
    ImGui::SetCursorScreenPos(ImVec2(pencil_x, y));
    if (ImGui::Button("✏")) action = {RowAction::Edit, memory};
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Modifier");
    ImGui::SetCursorScreenPos(ImVec2(trash_x, y));
    if (ImGui::Button(trash.c_str())) action = {RowAction::Delete, memory};
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Supprimer");

    // Frequency, grey detail, then the name, cut short before the buttons.
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Adding the frame padding puts the drawn texts on the same line as the buttons' labels.
    const float text_y = y + style.FramePadding.y;
    float x = min.x + 2 * kRowPadding;
    const std::string frequency = padded_mhz(memory.frequency, 7) + " MHz";
    draw->AddText(ImVec2(x, text_y), to_u32({255, 255, 255}), frequency.c_str());
    x += ImGui::CalcTextSize(frequency.c_str()).x + style.ItemSpacing.x;
    const std::string detail = memory_detail(memory);
    draw->AddText(ImVec2(x, text_y), to_u32(kDetailGrey), detail.c_str());
    x += ImGui::CalcTextSize(detail.c_str()).x + style.ItemSpacing.x;
    const std::string name = display_text(memory.name);
    // The name must end one item spacing before the pencil; when the frequency and detail already
    // reach past that, no name is drawn.
    const float name_end = pencil_x - style.ItemSpacing.x;
    if (name_end > x) {
        // RenderTextEllipsis paints with the style's text colour, hence the push around it.
        ImGui::PushStyleColor(ImGuiCol_Text, to_vec4({255, 255, 255}));
        ImGui::RenderTextEllipsis(draw, ImVec2(x, text_y), ImVec2(name_end, max.y), name_end, name_end,
                                  name.data(), name.data() + name.size(), nullptr);
        ImGui::PopStyleColor();
    }
    ImGui::SetCursorScreenPos(next);
}

void memory_list(AppState& app, RowAction& action) {
    if (app.memories.empty()) {
        ImGui::TextUnformatted("Aucune mémoire enregistrée.");
        return;
    }
    const auto groups = group_memories(app.memories, app.memory_filter);
    if (groups.empty()) ImGui::TextUnformatted(kNoMatch);
    const bool filtering = !filter_is_blank(app.memory_filter);
    for (const MemoryGroup& group : groups) {
        // Scoping by the category text gives each category its own header state and keeps the row
        // IDs of different categories apart.
        ImGui::PushID(group.category.data(), group.category.data() + group.category.size());
        // The toolkit remembers each header's state by category; the command overrides it
        // once, and a filter opens the headers it found something under.
        if (app.memory_expand_command != 2)
            ImGui::SetNextItemOpen(app.memory_expand_command == 1);
        else if (filtering)
            ImGui::SetNextItemOpen(true);
        // With "###", the header's ID is only "category" under the category scope, so the
        // displayed text never enters the ID.
        const std::string label = display_text(group.category) + "###category";
        if (ImGui::CollapsingHeader(label.c_str())) {
            for (std::size_t row : group.rows) {
                ImGui::PushID(static_cast<int>(row));
                memory_row(app, app.memories[row], action);
                ImGui::PopID();
            }
        }
        ImGui::PopID();
    }
}

// The scroll area shrinks to its content, up to 210 points: the height measured
// on the previous frame.
void scrolling_list(AppState& app, RowAction& action) {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID height_key = ImGui::GetID("memory_list_height");
    // The height stored on the last frame, 210 before any measurement, is held to 1..210. Content
    // measured at 120 gives a 120-point area on the next frame; content of 400 gives 210.
    const float height = std::clamp(storage->GetFloat(height_key, kListMaxHeight), 1.0f, kListMaxHeight);
    if (ImGui::BeginChild("memory_list", ImVec2(0.0f, height), false)) {
        memory_list(app, action);
        // Stored only when the child is drawn: the cursor's height after the list, less the
        // spacing left after the last item.
        storage->SetFloat(height_key, ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
    }
    ImGui::EndChild();
}

// "Supprimer « … » ?" over the window until it is answered.
void delete_question(AppState& app) {
    // Checked every frame, so the modal opens on the first frame a memory awaits deletion,
    // wherever that request came from.
    if (app.memory_to_delete && !ImGui::IsPopupOpen(kDeleteQuestion)) ImGui::OpenPopup(kDeleteQuestion);
    if (!ImGui::BeginPopupModal(kDeleteQuestion, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::TextUnformatted(display_text(remove_question(app)).c_str());
    ImGui::Spacing();
    if (ImGui::Button(display_text("🗑 Supprimer").c_str())) confirm_remove_memory(app);
    ImGui::SameLine();
    if (ImGui::Button("Annuler##keep")) cancel_remove_memory(app);
    // As soon as memory_to_delete is empty, the modal closes within the same frame.
    if (!app.memory_to_delete) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

} // namespace

void draw_memories_window(AppState& app) {
    // Closed: the filter and an unanswered question go with it.
    if (!app.show_memories_window) {
        app.memory_filter.clear();
        cancel_remove_memory(app);
        return;
    }
    ImGui::SetNextWindowSize(ImVec2(650.0f, 500.0f), ImGuiCond_FirstUseEver);
    RowAction action;
    if (ImGui::Begin(kTitle, &app.show_memories_window)) {
        memory_filter_field("##memory_filter", app.memory_filter);
        framed_form(app);
        ImGui::Spacing();
        ImGui::Separator();
        list_heading(app);
        scrolling_list(app, action);
        delete_question(app);
    }
    ImGui::End();
    // Reset after every frame, even one where the window is collapsed, so an expand or collapse
    // command acts on one frame only.
    app.memory_expand_command = 2;

    switch (action.kind) {
    case RowAction::Edit:
        edit_memory(app, action.memory);
        break;
    case RowAction::Delete:
        // This only asks; the question is answered in delete_question's modal on later frames.
        ask_remove_memory(app, action.memory);
        break;
    case RowAction::Recall:
        recall_memory(app, action.memory.frequency, action.memory.mode, action.memory.is_data,
                      action.memory.filter, action.memory.preamp);
        break;
    case RowAction::None:
        break;
    }
}

} // namespace kestrane
