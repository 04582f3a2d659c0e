#ifndef QOV_SDF_CHANNEL_REPAIR_HPP
#define QOV_SDF_CHANNEL_REPAIR_HPP

// Finding and mending the texels of a multi-channel field whose median, sampled as a renderer
// samples it (each channel interpolated, then the median), would draw an edge the outline does
// not have. Internal to sdf/.

#include "font/sdf/field_grid.hpp"
#include "font/sdf/flatten.hpp"

namespace qov
{
namespace sdf
{

// channels: three signed distances per texel (inside positive), f.width x f.height texels;
// truth: the true signed distance of each. pl: the outline, to ask which side of it a point
// between texels lies on. A texel whose median has the wrong sign at its own centre takes the
// true distance in all three channels. Where the median interpolated between two neighbours,
// or at the middle of four, crosses the outline in a place the outline does not, the texel
// of those furthest from the outline takes its median in all three, keeping its distance and
// dropping the corner it carried. Corners the outline really has are left sharp. no_memory.
status repair_channels(const polyline& pl, const frame& f, float* channels, const float* truth);

}  // namespace sdf
}  // namespace qov

#endif
