// qovatlas render: being built; placeholder until the subcommand lands.

#include "tools/qovatlas/cli.hpp"
#include "tools/qovatlas/commands.hpp"

namespace qov
{
namespace cli
{

int run_render(int, char**) { return failure("render", "not available in this build"); }

}  // namespace cli
}  // namespace qov
