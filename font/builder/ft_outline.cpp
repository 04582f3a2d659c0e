// FreeType outlines walked into plain contours for the distance-field unit.

#include "font/builder/ft_outline.hpp"


#include FT_OUTLINE_H

namespace qov
{
namespace atlas
{

namespace
{

// The walk's state: the contour being gathered and the outline it goes into.
struct walk
{
    sdf::outline* out = nullptr;
    qovarray<sdf::segment> contour;
    sdf::point at;
    status failed = status::ok;
};

sdf::point to_point(const FT_Vector* v) { return sdf::point{v->x / 64.0, v->y / 64.0}; }

// Ends the contour in progress, if any. FreeType reports failure through the return value only.
int close_contour(walk* w)
{
    if (w->contour.length == 0) return 0;
    const status s = sdf::append_contour(w->out, w->contour.data, w->contour.length);
    w->contour.length = 0;
    if (s != status::ok) w->failed = s;
    return s == status::ok ? 0 : 1;
}

int add(walk* w, const sdf::segment& s)
{
    if (w->contour.append(s) != qovarray_success) {
        w->failed = status::no_memory;
        return 1;
    }
    w->at = sdf::end_point(s);
    return 0;
}

int move_to(const FT_Vector* to, void* user)
{
    walk* w = static_cast<walk*>(user);
    const int r = close_contour(w);
    w->at = to_point(to);
    return r;
}

int line_to(const FT_Vector* to, void* user)
{
    walk* w = static_cast<walk*>(user);
    return add(w, sdf::line(w->at, to_point(to)));
}

int conic_to(const FT_Vector* control, const FT_Vector* to, void* user)
{
    walk* w = static_cast<walk*>(user);
    return add(w, sdf::quadratic(w->at, to_point(control), to_point(to)));
}

int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    walk* w = static_cast<walk*>(user);
    return add(w, sdf::cubic(w->at, to_point(c1), to_point(c2), to_point(to)));
}

}  // namespace

status outline_of(const FT_Outline& in, sdf::outline* out)
{
    if (out == nullptr) return status::bad_argument;
    sdf::outline made;
    walk w;
    w.out = &made;
    FT_Outline_Funcs funcs = {};
    funcs.move_to = move_to;
    funcs.line_to = line_to;
    funcs.conic_to = conic_to;
    funcs.cubic_to = cubic_to;
    FT_Outline copy = in;  // FT_Outline_Decompose takes a non-const outline; it only reads it
    const FT_Error e = FT_Outline_Decompose(&copy, &funcs, &w);
    if (e == 0) close_contour(&w);
    if (w.failed != status::ok) return w.failed;
    if (e != 0) return status::bad_argument;
    *out = std::move(made);
    return status::ok;
}

bool field_box_of(const FT_Outline& in, int32_t spread, field_box* out)
{
    if (in.n_points <= 0) return false;
    FT_BBox cbox;
    FT_Outline_Get_CBox(&in, &cbox);
    const FT_Pos x0 = cbox.xMin & ~63, y0 = cbox.yMin & ~63;  // floor to whole pixels
    const FT_Pos x1 = (cbox.xMax + 63) & ~63, y1 = (cbox.yMax + 63) & ~63;  // ceil
    out->left = (int32_t)(x0 / 64) - spread;
    out->top = (int32_t)(y1 / 64) + spread;
    out->width = (int32_t)((x1 - x0) / 64) + 2 * spread;
    out->height = (int32_t)((y1 - y0) / 64) + 2 * spread;
    return true;
}

}  // namespace atlas
}  // namespace qov
