// qovatlas make: being built; placeholder until the subcommand lands.

#include "tools/qovatlas/cli.hpp"
#include "tools/qovatlas/commands.hpp"

namespace qov
{
namespace cli
{

int run_make(int, char**) { return failure("make", "not available in this build"); }

}  // namespace cli
}  // namespace qov
