/*
 * Records each frame's draw lists as triangles keyed by texture, scissor and vertices and boxed in
 * framebuffer pixels, then compares two such records to find the pixels that must be redrawn.
 * record_frame reads every ImDrawList command by command, but shares the previous record for a
 * list at the same index whose owner, vertices, indices and commands are byte-equal and that draws
 * no updated texture. frame_damage pairs lists by owner through a longest common subsequence,
 * diffs the triangle keys of paired lists, and turns unmatched triangles into boxes; an unpaired
 * list damages its whole extent. A size change or an opaque frame makes the whole framebuffer
 * damage. merge_boxes, boxes_to_show and disjoint_boxes then reshape the boxes for drawing and
 * presenting.
 */
#include "frame_damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

namespace kestrane {
namespace {

// Out-of-range floats must not reach an int conversion.
float clamp_coordinate(float v) {
    // The limit sits far inside int range, so the static_cast<int> that callers apply afterwards
    // is always defined.
    constexpr float kLimit = 1.0e7f;
    // NaN compares unequal to itself, and std::clamp would pass it through unchanged.
    if (!(v == v)) return 0.0f; // NaN
    return std::clamp(v, -kLimit, kLimit);
}

// Feeds v into the running hash h. Callers chain it, so a key depends on every value passed in.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}

std::uint64_t bits_of(ImVec2 v) {
    std::uint64_t bits;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Folds in the position, uv and packed colour of one vertex, in that fixed order.
std::uint64_t vertex_key(std::uint64_t h, const ImDrawVert& v) {
    h = mix(h, bits_of(v.pos));
    h = mix(h, bits_of(v.uv));
    return mix(h, v.col);
}

// Hashes the name byte by byte. A null name returns the seed unchanged, so every nameless list
// gets the same owner.
std::uint64_t name_key(const char* name) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    if (!name) return h;
    for (const char c : std::string_view(name)) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    return h;
}

// The sizes must match before the bytes are compared; the empty check keeps memcmp away from a
// null Data pointer.
template <class T> bool same_items(const ImVector<T>& now, const std::vector<T>& kept) {
    return static_cast<std::size_t>(now.Size) == kept.size() &&
           (kept.empty() || std::memcmp(now.Data, kept.data(), kept.size() * sizeof(T)) == 0);
}

bool same_commands(const ImVector<ImDrawCmd>& now, const std::vector<ImDrawCmd>& kept) {
    if (static_cast<std::size_t>(now.Size) != kept.size()) return false;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const ImDrawCmd &a = now[static_cast<int>(i)], &b = kept[i];
        // Field by field: the struct has padding.
        if (a.ClipRect.x != b.ClipRect.x || a.ClipRect.y != b.ClipRect.y || a.ClipRect.z != b.ClipRect.z ||
            a.ClipRect.w != b.ClipRect.w || a.TextureId != b.TextureId || a.VtxOffset != b.VtxOffset ||
            a.IdxOffset != b.IdxOffset || a.ElemCount != b.ElemCount || a.UserCallback != b.UserCallback ||
            a.UserCallbackData != b.UserCallbackData)
            return false;
    }
    return true;
}

// A list whose bytes are unchanged still draws new pixels if any of its commands uses a texture
// updated this frame.
bool draws_updated_texture(const ImDrawList& list, std::span<const ImTextureID> updated) {
    for (const ImDrawCmd& cmd : list.CmdBuffer)
        if (std::find(updated.begin(), updated.end(), cmd.TextureId) != updated.end()) return true;
    return false;
}

// Triangle boxes are in pixels derived from the size, DisplayPos and FramebufferScale, so a record
// can only be reused when all of these are exactly equal.
bool same_place(const DrawnFrame& a, const ImDrawData& frame, int width, int height) {
    return a.width == width && a.height == height && a.origin.x == frame.DisplayPos.x &&
           a.origin.y == frame.DisplayPos.y && a.scale.x == frame.FramebufferScale.x &&
           a.scale.y == frame.FramebufferScale.y;
}

PixelBox whole(const DrawnFrame& frame) {
    return {0, 0, frame.width, frame.height};
}

// Marks in `a_kept` / `b_kept` the elements of a longest common subsequence of
// the two key sequences (Myers' O(ND) diff). False when more than `max_edits`
// insertions and deletions separate them; nothing is then marked.
bool mark_common(std::span<const DrawnTriangle> a, std::span<const DrawnTriangle> b, int max_edits,
                 std::vector<char>& a_kept, std::vector<char>& b_kept) {
    // offset maps the diagonals k in [-max_edits-1, max_edits+1] to indices 0..width-1, so
    // v[offset+k±1] stays in bounds. With max_edits 200: offset is 201, width is 403.
    const int n = static_cast<int>(a.size());
    const int m = static_cast<int>(b.size());
    const int offset = max_edits + 1;
    const int width = 2 * max_edits + 3;
    std::vector<int> v(static_cast<std::size_t>(width), 0);
    std::vector<int> trace; // v at the start of each step, for the way back
    auto same = [&](int x, int y) {
        return a[static_cast<std::size_t>(x)].key == b[static_cast<std::size_t>(y)].key;
    };
    for (int d = 0; d <= max_edits; ++d) {
        // Keeps a snapshot of v before each step, costing width ints per step, so the walk back
        // can redo each step's choice.
        trace.insert(trace.end(), v.begin(), v.end());
        for (int k = -d; k <= d; k += 2) {
            // The path comes down from diagonal k+1 (taking an element of b) or across from k-1
            // (skipping one of a, hence +1), whichever reached further along x. The edge diagonals
            // have only one neighbour.
            int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                                   : v[offset + k - 1] + 1;
            int y = x - k;
            while (x < n && y < m && same(x, y)) ++x, ++y;
            v[offset + k] = x;
            // Only the path that reaches (n, m), with both sequences used up, ends the search.
            if (x < n || y < m) continue;
            // Back from the end: the diagonal runs are the common elements.
            for (int step = d; step >= 0; --step) {
                const int* before = trace.data() + static_cast<std::size_t>(step) * width;
                // kk is the diagonal of the current point. The forward choice is recomputed from
                // that step's snapshot to find where the path came from.
                const int kk = x - y;
                int prev_x = 0, prev_y = 0;
                if (step > 0) {
                    const bool down =
                        kk == -step || (kk != step && before[offset + kk - 1] < before[offset + kk + 1]);
                    const int prev_k = down ? kk + 1 : kk - 1;
                    prev_x = before[offset + prev_k];
                    prev_y = prev_x - prev_k;
                    // The run starts after the one insertion or deletion of this step.
                    const int run_x = down ? prev_x : prev_x + 1;
                    const int run_y = down ? prev_y + 1 : prev_y;
                    while (x > run_x && y > run_y) {
                        --x, --y;
                        a_kept[static_cast<std::size_t>(x)] = b_kept[static_cast<std::size_t>(y)] = 1;
                    }
                } else {
                    // Step 0 has no edit: everything before the point is the first snake from (0,
                    // 0).
                    while (x > 0 && y > 0) {
                        --x, --y;
                        a_kept[static_cast<std::size_t>(x)] = b_kept[static_cast<std::size_t>(y)] = 1;
                    }
                }
                // Continue from the point where this step's edit began.
                x = prev_x;
                y = prev_y;
            }
            return true;
        }
    }
    return false;
}

// Beyond this many edits between two lists their whole differing middle is damage:
// the diff's cost grows with the edits, and so many changes cover much anyway.
constexpr int kMaxEdits = 200;

// The boxes of the runs of triangles not kept (or, in the new frame, sampling an
// updated texture).
void add_runs(const DrawnList& list, const std::vector<char>& kept, bool new_side,
              std::vector<PixelBox>& boxes) {
    // Consecutive damaged triangles are united into one box, and a kept triangle closes the run.
    // For example, kept flags 1,0,0,1,0 give two boxes: triangles 1–2 united, then triangle 4.
    const std::vector<DrawnTriangle>& triangles = list.triangles();
    PixelBox run;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        // Texture updates only matter for the new frame; samples_updated_texture also ignores
        // lists reused from the frame before.
        const bool damaged = !kept[i] || (new_side && samples_updated_texture(list, triangles[i]));
        if (damaged) {
            run = unite(run, triangles[i].box);
        } else if (!run.empty()) {
            boxes.push_back(run);
            run = {};
        }
    }
    if (!run.empty()) boxes.push_back(run);
}

void diff_lists(const DrawnList& before, const DrawnList& after, std::vector<PixelBox>& boxes) {
    const std::span<const DrawnTriangle> a(before.triangles()), b(after.triangles());
    std::vector<char> a_kept(a.size(), 0), b_kept(b.size(), 0);
    // The shared prefix is marked kept without any diff.
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head].key == b[head].key)
        a_kept[head] = b_kept[head] = 1, ++head;
    std::size_t tail = 0;
    // The suffix is bounded by what the prefix left, so the two never overlap. For example,
    // a=[x,y] and b=[x,y,y] give head 2 and no room for a tail.
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail].key == b[b.size() - 1 - tail].key) {
        a_kept[a.size() - 1 - tail] = b_kept[b.size() - 1 - tail] = 1;
        ++tail;
    }
    const auto a_mid = a.subspan(head, a.size() - head - tail);
    const auto b_mid = b.subspan(head, b.size() - head - tail);
    // If one middle is empty, the change is pure insertion or deletion, and the other middle stays
    // unkept as a whole.
    if (!a_mid.empty() && !b_mid.empty()) {
        std::vector<char> a_mid_kept(a_mid.size(), 0), b_mid_kept(b_mid.size(), 0);
        // When more than kMaxEdits separate the middles, nothing is marked and both middles become
        // damage runs.
        if (mark_common(a_mid, b_mid, kMaxEdits, a_mid_kept, b_mid_kept)) {
            std::copy(a_mid_kept.begin(), a_mid_kept.end(),
                      a_kept.begin() + static_cast<std::ptrdiff_t>(head));
            std::copy(b_mid_kept.begin(), b_mid_kept.end(),
                      b_kept.begin() + static_cast<std::ptrdiff_t>(head));
        }
    }
    // Both sides give boxes: pixels where removed triangles drew must be repainted, as well as
    // those the new triangles draw.
    add_runs(before, a_kept, false, boxes);
    add_runs(after, b_kept, true, boxes);
}

// The lists both frames draw, in an order both keep (a longest common
// subsequence of their owners); -1 for a list the other frame lacks.
std::vector<int> match_lists(const DrawnFrame& previous, const DrawnFrame& next) {
    const std::size_t n = previous.lists.size(), m = next.lists.size();
    std::vector<int> partner(m, -1);
    // Lengths of common subsequences of the suffixes.
    std::vector<int> length((n + 1) * (m + 1), 0);
    auto at = [&](std::size_t i, std::size_t j) -> int& { return length[i * (m + 1) + j]; };
    // at(i, j) is the common-subsequence length of previous[i..] and next[j..], filled from the
    // end. The table holds (n+1)(m+1) ints.
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            at(i, j) = previous.lists[i].owner == next.lists[j].owner ? at(i + 1, j + 1) + 1
                                                                      : std::max(at(i + 1, j), at(i, j + 1));
    // Walks forward, pairing equal owners and otherwise skipping the side whose skip keeps the
    // longer remainder. Repeated owners are therefore paired in order.
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (previous.lists[i].owner == next.lists[j].owner) {
            partner[j] = static_cast<int>(i);
            ++i, ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
    return partner;
}

// A list with no partner damages one box: the union of all its triangle boxes.
void add_list(const DrawnList& list, std::vector<PixelBox>& boxes) {
    PixelBox box;
    for (const DrawnTriangle& t : list.triangles()) box = unite(box, t.box);
    if (!box.empty()) boxes.push_back(box);
}

} // namespace

// Truncated toward zero. For example, a width of 800 at scale 1.25 gives 1000, and 801.5 at scale
// 1 gives 801.
int framebuffer_width(const ImDrawData& frame) {
    return static_cast<int>(clamp_coordinate(frame.DisplaySize.x * frame.FramebufferScale.x));
}
int framebuffer_height(const ImDrawData& frame) {
    return static_cast<int>(clamp_coordinate(frame.DisplaySize.y * frame.FramebufferScale.y));
}

PixelBox scissor_box(const ImVec4& clip, const ImDrawData& frame) {
    const ImVec2 off = frame.DisplayPos, scale = frame.FramebufferScale;
    const float min_x = clamp_coordinate((clip.x - off.x) * scale.x);
    const float min_y = clamp_coordinate((clip.y - off.y) * scale.y);
    const float max_x = clamp_coordinate((clip.z - off.x) * scale.x);
    const float max_y = clamp_coordinate((clip.w - off.y) * scale.y);
    // An empty or inverted clip rectangle lets the command touch no pixels.
    if (max_x <= min_x || max_y <= min_y) return {};
    const int fb_width = framebuffer_width(frame), fb_height = framebuffer_height(frame);
    // The backend's glScissor arguments, truncated as it truncates them.
    const int x = static_cast<int>(min_x);
    const int w = static_cast<int>(max_x - min_x);
    // Converts to the bottom-up y the backend uses, then back to rows. For example, with fb_height
    // 600 and clip y from 10.6 to 50.2: y_up is 549, h is 39, so rows 12 to 51.
    const int y_up = static_cast<int>(static_cast<float>(fb_height) - max_y);
    const int h = static_cast<int>(max_y - min_y);
    // The result is clipped to the framebuffer, since the clip rectangle may extend past it.
    return intersect({x, fb_height - y_up - h, x + w, fb_height - y_up}, {0, 0, fb_width, fb_height});
}

namespace {

// The list drew exactly what the list at its place in the frame before drew.
bool drew_as_before(const ImDrawList& list, std::uint64_t owner, const DrawnList& old,
                    std::span<const ImTextureID> updated_textures) {
    // The owner must match as well as the bytes. A texture updated this frame rules out reuse.
    const ListRecord& kept = *old.record;
    return old.owner == owner && same_items(list.VtxBuffer, kept.vertices) &&
           same_items(list.IdxBuffer, kept.indices) && same_commands(list.CmdBuffer, kept.commands) &&
           !draws_updated_texture(list, updated_textures);
}

// What every triangle of a command shares: its texture and its scissor.
std::uint64_t command_key(const ImDrawCmd& cmd, const PixelBox& scissor) {
    // Mixes a fixed seed with the texture id's bits, then the scissor corners packed two per word
    // (x high, y low). The same vertices under another texture or scissor therefore get another
    // key.
    std::uint64_t key = mix(0x9e3779b97f4a7c15ULL, reinterpret_cast<std::uintptr_t>(cmd.TextureId));
    key = mix(key, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(scissor.x0)) << 32) |
                       static_cast<std::uint32_t>(scissor.y0));
    key = mix(key, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(scissor.x1)) << 32) |
                       static_cast<std::uint32_t>(scissor.y1));
    return key;
}

// The triangle whose indices start at `first`, keyed and boxed in pixels; none
// when an index points past the vertices.
std::optional<DrawnTriangle> triangle_at(const ImDrawList& list, const ImDrawCmd& cmd, unsigned first,
                                         std::uint64_t key, const ImDrawData& frame) {
    const ImVec2 off = frame.DisplayPos, scale = frame.FramebufferScale;
    float min_x = std::numeric_limits<float>::max(), min_y = min_x;
    float max_x = std::numeric_limits<float>::lowest(), max_y = max_x;
    for (unsigned corner = 0; corner < 3; ++corner) {
        // Indices are relative to the command's VtxOffset. An index past the vertices yields no
        // triangle, and the caller treats the frame as opaque.
        const unsigned v = cmd.VtxOffset + list.IdxBuffer[static_cast<int>(first + corner)];
        if (v >= static_cast<unsigned>(list.VtxBuffer.Size)) return std::nullopt;
        const ImDrawVert& vertex = list.VtxBuffer[static_cast<int>(v)];
        // Corners are keyed in index order, so the same triangle with its corners rotated gets a
        // different key.
        key = vertex_key(key, vertex);
        const float x = (vertex.pos.x - off.x) * scale.x, y = (vertex.pos.y - off.y) * scale.y;
        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    }
    // Whole pixels around it, with one to spare for the rasteriser's rounding.
    const PixelBox around{static_cast<int>(std::floor(clamp_coordinate(min_x))) - 1,
                          static_cast<int>(std::floor(clamp_coordinate(min_y))) - 1,
                          static_cast<int>(std::ceil(clamp_coordinate(max_x))) + 1,
                          static_cast<int>(std::ceil(clamp_coordinate(max_y))) + 1};
    // command is still 0 here; record_command sets it once the box is clipped.
    return DrawnTriangle{key, around, 0, first, false};
}

// Adds the triangles command `c` draws inside its scissor; `opaque` when it draws
// what cannot be followed (a callback, an index past the vertices).
void record_command(const ImDrawList& list, int c, const ImDrawData& frame,
                    std::span<const ImTextureID> updated_textures, ListRecord& record, bool& opaque) {
    const ImDrawCmd& cmd = list.CmdBuffer[c];
    // What a callback draws cannot be seen, so the whole frame becomes damage.
    if (cmd.UserCallback) {
        opaque = true;
        return;
    }
    const PixelBox scissor = scissor_box(cmd.ClipRect, frame);
    // A command with an empty scissor draws nothing and adds no triangles.
    if (scissor.empty()) return;
    const bool updated =
        std::find(updated_textures.begin(), updated_textures.end(), cmd.TextureId) != updated_textures.end();
    const std::uint64_t key = command_key(cmd, scissor);
    // The end is clipped to the index buffer, and a trailing partial triangle is skipped. For
    // example, IdxOffset 6, ElemCount 7 and 12 indices give triangles at 6 and 9 only.
    const unsigned end =
        std::min<unsigned>(cmd.IdxOffset + cmd.ElemCount, static_cast<unsigned>(list.IdxBuffer.Size));
    for (unsigned i = cmd.IdxOffset; i + 3 <= end; i += 3) {
        std::optional<DrawnTriangle> triangle = triangle_at(list, cmd, i, key, frame);
        if (!triangle) {
            opaque = true;
            // The bad triangle is skipped; opaque already forces whole-frame damage.
            continue;
        }
        // Clipping to the scissor and dropping empty results keeps every recorded box non-empty.
        triangle->box = intersect(triangle->box, scissor);
        if (triangle->box.empty()) continue;
        triangle->command = static_cast<std::uint32_t>(c);
        triangle->updated_texture = updated;
        record.triangles.push_back(*triangle);
    }
}

// A copy of the list and the triangles it draws.
std::shared_ptr<ListRecord> record_list(const ImDrawList& list, const ImDrawData& frame,
                                        std::span<const ImTextureID> updated_textures, bool& opaque) {
    // Copies the raw buffers so that the next frame can compare them byte for byte.
    auto record = std::make_shared<ListRecord>();
    record->vertices.assign(list.VtxBuffer.begin(), list.VtxBuffer.end());
    record->indices.assign(list.IdxBuffer.begin(), list.IdxBuffer.end());
    record->commands.assign(list.CmdBuffer.begin(), list.CmdBuffer.end());
    // One triangle per three indices is an upper bound on what the commands can add.
    record->triangles.reserve(static_cast<std::size_t>(list.IdxBuffer.Size / 3));
    for (int c = 0; c < list.CmdBuffer.Size; ++c)
        record_command(list, c, frame, updated_textures, *record, opaque);
    return record;
}

} // namespace

DrawnFrame record_frame(const ImDrawData& frame, std::span<const ImTextureID> updated_textures,
                        const DrawnFrame* before) {
    DrawnFrame out;
    out.width = framebuffer_width(frame);
    out.height = framebuffer_height(frame);
    out.origin = frame.DisplayPos;
    out.scale = frame.FramebufferScale;
    // A negative list count reserves nothing.
    out.lists.reserve(static_cast<std::size_t>(std::max(0, frame.CmdListsCount)));
    // Without a comparable previous frame, every list is recorded again.
    const bool comparable = before && !before->opaque && same_place(*before, frame, out.width, out.height);
    for (int n = 0; n < frame.CmdListsCount; ++n) {
        const ImDrawList& list = *frame.CmdLists[n];
        const std::uint64_t owner = name_key(list._OwnerName);
        // Reuse is tried only against the list at the same index, so a list that moved in the
        // order is recorded again.
        if (comparable && static_cast<std::size_t>(n) < before->lists.size()) {
            const DrawnList& old = before->lists[static_cast<std::size_t>(n)];
            if (drew_as_before(list, owner, old, updated_textures)) {
                // same_as = n shares the old record and lets frame_damage skip the diff.
                out.lists.push_back({owner, old.record, n});
                continue;
            }
        }
        // out.opaque is only ever set to true here, never cleared.
        out.lists.push_back({owner, record_list(list, frame, updated_textures, out.opaque), -1});
    }
    return out;
}

std::vector<PixelBox> frame_damage(const DrawnFrame& previous, const DrawnFrame& next) {
    // The whole framebuffer is damage, or nothing when the new frame has no area.
    if (previous.width != next.width || previous.height != next.height || previous.opaque || next.opaque)
        return next.width > 0 && next.height > 0 ? std::vector<PixelBox>{whole(next)}
                                                 : std::vector<PixelBox>{};
    std::vector<PixelBox> boxes;
    const std::vector<int> partner = match_lists(previous, next);
    std::vector<char> previous_matched(previous.lists.size(), 0);
    for (std::size_t j = 0; j < next.lists.size(); ++j) {
        if (partner[j] < 0) {
            add_list(next.lists[j], boxes);
            continue;
        }
        previous_matched[static_cast<std::size_t>(partner[j])] = 1;
        // Drew exactly what it drew before, at the same place: nothing to compare.
        if (next.lists[j].same_as == partner[j]) continue;
        diff_lists(previous.lists[static_cast<std::size_t>(partner[j])], next.lists[j], boxes);
    }
    for (std::size_t i = 0; i < previous.lists.size(); ++i)
        if (!previous_matched[i]) add_list(previous.lists[i], boxes);
    // The result is at most kMaxDamageBoxes boxes.
    return merge_boxes(std::move(boxes));
}

namespace {

// Joins the two boxes (of two or more) whose union adds the fewest pixels, unless
// it adds more than `limit`; returns whether it joined them.
bool join_cheapest_pair(std::vector<PixelBox>& boxes,
                        long long limit = std::numeric_limits<long long>::max()) {
    // Needs at least two boxes; both callers ensure it. All pairs are tried.
    std::size_t best_i = 0, best_j = 1;
    long long best_cost = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            // The cost is negative when the boxes overlap, since the overlap is counted twice. For
            // example, [0,10)×[0,10) and [5,15)×[0,10) give 150−100−100 = −50, so overlapping
            // pairs are joined first.
            const long long cost = unite(boxes[i], boxes[j]).area() - boxes[i].area() - boxes[j].area();
            if (cost < best_cost) best_cost = cost, best_i = i, best_j = j;
        }
    // Ties keep the first pair found.
    if (best_cost > limit) return false;
    boxes[best_i] = unite(boxes[best_i], boxes[best_j]);
    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(best_j));
    return true;
}

} // namespace

std::vector<PixelBox> merge_boxes(std::vector<PixelBox> boxes, std::size_t max_boxes) {
    std::erase_if(boxes, [](const PixelBox& b) { return b.empty(); });
    // Zero is treated as one box.
    if (max_boxes == 0) max_boxes = 1;
    // Past this many the pairwise joins cost more than they save: one box.
    constexpr std::size_t kMaxPairwise = 96;
    // More than 96 boxes collapse to their single bounding box.
    if (boxes.size() > kMaxPairwise) {
        PixelBox all;
        for (const PixelBox& b : boxes) all = unite(all, b);
        return {all};
    }
    // Boxes this close are drawn as one: a pass costs more than the gap.
    constexpr int kNear = 8;
    // True when the gap is at most kNear on both axes, including touching or overlapping boxes.
    // For example, x ranges [0,10) and [18,30) pass, since 18 <= 10+8.
    auto near = [](const PixelBox& a, const PixelBox& b) {
        return a.x0 <= b.x1 + kNear && b.x0 <= a.x1 + kNear && a.y0 <= b.y1 + kNear && b.y0 <= a.y1 + kNear;
    };
    // The scan restarts after each join, because the grown box may now be near boxes it has
    // already passed.
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < boxes.size() && !joined; ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                if (near(boxes[i], boxes[j])) {
                    boxes[i] = unite(boxes[i], boxes[j]);
                    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                    break;
                }
    }
    while (boxes.size() > max_boxes) join_cheapest_pair(boxes);
    // A join may have made two boxes overlap: a pixel drawn twice in one frame is
    // still right, but costs twice.
    return boxes;
}

std::vector<PixelBox> boxes_to_show(std::vector<PixelBox> boxes) {
    std::erase_if(boxes, [](const PixelBox& b) { return b.empty(); });
    // Stops at the first pair whose join costs too much; the cheapest pair is tried first, so
    // every other pair costs at least as much.
    while (boxes.size() > 1 && join_cheapest_pair(boxes, kShowJoinPixels)) {
    }
    return boxes;
}

std::vector<PixelBox> subtract(const PixelBox& p, const PixelBox& taken) {
    const PixelBox common = intersect(p, taken);
    // With no overlap, p is returned whole, or nothing if p is empty.
    if (common.empty()) return p.empty() ? std::vector<PixelBox>{} : std::vector<PixelBox>{p};
    std::vector<PixelBox> rest;
    // Above, below, then left and right of the part taken.
    const PixelBox around[] = {{p.x0, p.y0, p.x1, common.y0},
                               {p.x0, common.y1, p.x1, p.y1},
                               {p.x0, common.y0, common.x0, common.y1},
                               {common.x1, common.y0, p.x1, common.y1}};
    for (const PixelBox& a : around)
        if (!a.empty()) rest.push_back(a);
    return rest;
}

// Each box is cut by every piece already output, so earlier boxes stay whole and later ones may
// split into many pieces.
std::vector<PixelBox> disjoint_boxes(std::span<const PixelBox> boxes) {
    std::vector<PixelBox> out;
    for (const PixelBox& box : boxes) {
        std::vector<PixelBox> pieces{box};
        for (const PixelBox& taken : out) {
            std::vector<PixelBox> rest;
            for (const PixelBox& p : pieces) {
                const std::vector<PixelBox> left = subtract(p, taken);
                rest.insert(rest.end(), left.begin(), left.end());
            }
            pieces = std::move(rest);
        }
        out.insert(out.end(), pieces.begin(), pieces.end());
    }
    return out;
}

} // namespace kestrane
