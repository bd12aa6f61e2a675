# An independent multicast DNS client for the announcement tests: python3-zeroconf from
# Debian browses _omt._tcp.local. from one address and writes each service it resolves as
# "name<TAB>port<TAB>server<TAB>addresses" (addresses sorted, joined by ","), one per line.
# Usage: mdns_browse.py ADDRESS OUT_FILE [SECONDS]
import sys
import time

from zeroconf import IPVersion, ServiceBrowser, ServiceStateChange, Zeroconf

SERVICE = "_omt._tcp.local."


def main():
    address, out = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 30.0
    zc = Zeroconf(interfaces=[address], ip_version=IPVersion.V4Only)
    names = []

    def changed(zeroconf, service_type, name, state_change):
        if state_change is ServiceStateChange.Added and name not in names:
            names.append(name)

    ServiceBrowser(zc, SERVICE, handlers=[changed])
    deadline = time.monotonic() + seconds
    while not names and time.monotonic() < deadline:
        time.sleep(0.05)
    lines = []
    for name in names:
        info = zc.get_service_info(SERVICE, name, timeout=5000)
        if info is None:
            lines.append(f"{name}\tunresolved\n")
        else:
            addresses = ",".join(sorted(info.parsed_addresses()))
            lines.append(f"{name}\t{info.port}\t{info.server}\t{addresses}\n")
    zc.close()
    with open(out, "w", encoding="utf-8") as f:
        f.writelines(lines)


main()
