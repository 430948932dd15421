#include "cli/key_cmd.hpp"

#include "cli/named_options.hpp"
#include "cli/qtapp.hpp"
#include "records/pairingkey.hpp"
#include "records/recordstore.hpp"

namespace daon {

const char *const kKeyUsage = "daon key [--renew] [--data-dir DIR]";
const char *const kKeyHelp =
    "Prints the pairing key of DATA_DIR (daon-web.key, made when there is none): the key the\n"
    "phone link and the web pages of the desktop program and of `daon serve` on that folder ask\n"
    "for. --renew makes a new key and prints it, as the phone page's \"새 키 만들기\" does: the\n"
    "old key stops working at once, and every paired browser and phone link connection of every\n"
    "program serving the folder is ended within a second; phones pair again with the new key.";

namespace {

using cli::Args;
using cli::Context;
using cli::NamedValues;
using cli::qtApp;
using cli::UsageError;

const cli::OptionTable<NamedValues> kKeyOptions = {{"--renew", "", "", "", NamedValues::store}};

} // namespace

int cmdKey(Args args, Context &ctx) {
  NamedValues o;
  const cli::Parsed p = cli::parseNamed(kKeyOptions, args, o);
  if (!p.positional.empty()) throw UsageError("key takes no arguments");
  qtApp();
  PairingKey key(resolveDataDir(QString::fromStdString(ctx.dataDir)));
  if (p.has("--renew")) key.renew();
  ctx.out << key.key().toStdString() << '\n';
  return 0;
}

} // namespace daon
