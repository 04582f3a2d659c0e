#ifndef QOV_CLI_COMMANDS_HPP
#define QOV_CLI_COMMANDS_HPP

// The qovatlas subcommands. Each takes the arguments after its own name and returns the exit
// status (cli::exit_done, exit_failed, exit_usage); each answers --help itself.

namespace qov
{
namespace cli
{

int run_make(int argc, char** argv);
int run_info(int argc, char** argv);
int run_export(int argc, char** argv);
int run_render(int argc, char** argv);
int run_preview(int argc, char** argv);

}  // namespace cli
}  // namespace qov

#endif
