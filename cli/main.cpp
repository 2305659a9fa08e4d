/*
 * Turns the command line into one call of the command it names. RunCommand declares the options
 * and command objects first, parses, and then tests the commands one after another until it finds
 * the one that was chosen. Commands for FAT volumes form a group of their own, as they can run on
 * a device folder or on card images placed in a temporary device; the others need --device, except
 * mkdevice, which creates one. Parse errors end in the exit codes of the program, not those of
 * CLI11.
 */
#include <CLI/CLI.hpp>

#include "cli/CardDevice.h"
#include "cli/CleanupCommands.h"
#include "cli/Commands.h"
#include "cli/DatabaseCommands.h"
#include "cli/DefragCommands.h"
#include "cli/DevicePath.h"
#include "cli/DeviceSession.h"
#include "cli/DuplicateCommands.h"
#include "cli/FatCommands.h"
#include "cli/LargeItemCommands.h"
#include "cli/MapCommands.h"
#include "cli/NotificationCommands.h"
#include "cli/ProgressLine.h"
#include "cli/RegCleanCommands.h"
#include "cli/ShortcutCommands.h"
#include "cli/SlackCommands.h"
#include "cli/StorageCommands.h"

namespace {

// The command the parse stopped in: the program, or the deepest command
// chosen on the line.
const CLI::App* LastCommand(const CLI::App& app) {
  // Goes down one level per round and stops when no subcommand of the current one was parsed. For
  // "settings get" it steps from the program to settings and then to get.
  const CLI::App* command = &app;
  for (bool bDeeper = true; bDeeper;) {
    bDeeper = false;
    for (const CLI::App* sub : command->get_subcommands()) {
      if (!sub->parsed()) continue;
      command = sub;
      bDeeper = true;
      break;
    }
  }
  return command;
}

// Where a command was due and a word that names none came instead, says
// so; false for every other parse error.
[[nodiscard]] bool ReportUnknownCommand(const CLI::App& app) {
  const CLI::App* command = LastCommand(app);
  // The words no command took, those of the subcommands included. For "reg foo" this is "foo", and
  // the last command is reg, which needs a subcommand, so the message points to the commands of
  // reg. For "volumes foo" the last command needs none, and CLI11 reports the error itself.
  const std::vector<std::string> words = app.remaining(true);
  // A first word with a dash at position 0 is an unknown option, not a command.
  if (command->get_require_subcommand_min() == 0 || words.empty() || words.front().rfind('-', 0) == 0) return false;
  std::cerr << "klemmick-cli: unknown command: " << words.front() << "\n"
            << "Run with --help for the commands" << (command == &app ? "" : " of " + command->get_name()) << ".\n";
  return true;
}

// Parses the command line and runs the command it names.
int RunCommand(int argc, char** argv) {
  CLI::App app{"Klemmick, headless: runs the suite's engines on an emulated handheld"};
  // Exactly one command per line. The chain of tests at the end relies on this, as do the nested
  // groups, which ask for one as well.
  app.require_subcommand(1);
  app.footer(cli::kExitCodesHelp);
  std::string device;
  app.add_option("--device", device, "device folder to work on");
  std::vector<std::string> cards;
  app.add_option("--card", cards,
                 "without --device: run a FAT command on a temporary device that holds this card image or block "
                 "device (repeatable; the first is mounted at \"Storage Card\", the next at \"Storage Card2\"...)")
      ->type_name("IMAGE|DEVICE");
  bool quiet = false;
  app.add_flag("--quiet,-q", quiet, "no progress line on stderr");

  std::string folder;
  bool demo = false;
  auto* mkdevice = app.add_subcommand("mkdevice", "create a device folder");
  mkdevice->add_option("DIR", folder, "folder to create")->required();
  mkdevice->add_flag("--demo", demo, "fill it with the demo content");

  bool printLog = false;
  auto* boot = app.add_subcommand("boot", "run the start-up and shut-down sequences");
  boot->add_flag("--print-log", printLog, "print the log file afterwards");

  // get and set share key, and reg export and import share file. That works because only one
  // command of each group can be chosen.
  std::string key;
  std::string value;
  auto* settings = app.add_subcommand("settings", "read or change a setting");
  settings->require_subcommand(1);
  auto* get = settings->add_subcommand("get", "print a setting");
  get->add_option("KEY", key)->required();
  auto* set = settings->add_subcommand("set", "change a setting");
  set->add_option("KEY", key)->required();
  set->add_option("VALUE", value)->required();

  std::string file;
  auto* reg = app.add_subcommand("reg", "registry import and export");
  reg->require_subcommand(1);
  auto* regExport = reg->add_subcommand("export", "write the whole registry to a .reg file");
  regExport->add_option("FILE", file)->required();
  auto* regImport = reg->add_subcommand("import", "apply a .reg file");
  // Checked during the parse, so a missing file is refused before any device is touched.
  regImport->add_option("FILE", file)->required()->check(CLI::ExistingFile);

  std::string image;
  std::string cardFolder;
  std::string rawName;
  auto* card = app.add_subcommand("card", "storage cards of the device");
  card->require_subcommand(1);
  auto* cardAttach = card->add_subcommand("attach", "add a FAT image or block device as a storage card");
  cardAttach->add_option("IMAGE", image, "image file or block device")->required();
  cardAttach->add_option("--folder", cardFolder, "folder of the root it is mounted at, such as \"Storage Card\"")
      ->required()
      ->transform(cli::VolumeArgument());
  cardAttach->add_option("--raw-name", rawName, "raw device name, such as DSK1: (default: the first free one)");

  // The constructors add their subcommands to app, so the objects must exist before the parse and
  // live on until the chosen one has run.
  cli::StorageCommands storage(app);
  cli::FatCommands fat(app);
  cli::DefragCommands defrag(app);
  cli::MapCommands map(app);
  cli::SlackCommands slack(app);
  cli::RegCleanCommands regclean(app);
  cli::NotificationCommands notifications(app);
  cli::DatabaseCommands db(app);
  cli::DuplicateCommands duplicates(app);
  cli::LargeItemCommands largeItems(app);
  cli::ShortcutCommands shortcuts(app);
  cli::CleanupCommands cleanup(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A call for help is no error, whatever else the line holds.
    if (e.get_exit_code() != 0 && ReportUnknownCommand(app)) return cli::kExitError;
    return app.exit(e) == 0 ? cli::kExitOk : cli::kExitError;
  }

  cli::ProgressLine::SetQuiet(quiet);
  // Comes before the test for --device, because this command makes the folder the others work on.
  if (mkdevice->parsed()) return cli::MakeDevice(folder, demo);
  const bool fatCommand = storage.Parsed() || fat.Parsed() || defrag.Parsed() || map.Parsed() || slack.Parsed();
  // Takes the folder as an argument since with --card it is not known until RunOnCards calls back.
  // It falls through to slack, so it may be called only when fatCommand is true.
  const auto runFatCommand = [&](const std::string& on) {
    if (storage.Parsed()) return storage.Run(on);
    if (fat.Parsed()) return fat.Run(on);
    if (defrag.Parsed()) return defrag.Run(on);
    if (map.Parsed()) return map.Run(on);
    return slack.Run(on);
  };
  if (!cards.empty()) {
    // Refuses both "--card a.img --device d volumes", which names two devices, and "--card a.img
    // boot", which is no FAT command.
    if (!device.empty() || !fatCommand) {
      std::cerr << "klemmick-cli: --card takes the place of --device, for the FAT commands only (volumes, ls, "
                   "fragcheck, map, slack, defrag, format)\n";
      return cli::kExitError;
    }
    return cli::RunOnCards(cards, runFatCommand);
  }
  if (device.empty()) {
    std::cerr << "klemmick-cli: --device DIR (or --card IMAGE for a FAT command) is required for this command\n";
    return cli::kExitError;
  }
  if (fatCommand) return runFatCommand(device);
  if (regclean.Parsed()) return regclean.Run(device);
  if (notifications.Parsed()) return notifications.Run(device);
  if (db.Parsed()) return db.Run(device);
  if (duplicates.Parsed()) return duplicates.Run(device);
  if (largeItems.Parsed()) return largeItems.Run(device);
  if (shortcuts.Parsed()) return shortcuts.Run(device);
  if (cleanup.Parsed()) return cleanup.Run(device);
  if (boot->parsed()) return cli::Boot(device, printLog);
  if (get->parsed()) return cli::SettingsGet(device, key);
  if (set->parsed()) return cli::SettingsSet(device, key, value);
  if (regExport->parsed()) return cli::RegExport(device, file);
  if (cardAttach->parsed()) return cli::CardAttach(device, image, cardFolder, rawName);
  // What is left can only be reg import. A new command needs its own test above this line, or it
  // would end up here.
  return cli::RegImport(device, file);
}

}  // namespace

// RunCommand has returned before ExitCode is called, so the command objects and any session local
// to a command are gone by then.
int main(int argc, char** argv) { return cli::DeviceSession::ExitCode(RunCommand(argc, argv)); }
