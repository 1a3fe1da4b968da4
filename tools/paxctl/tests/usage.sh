# paxctl's help and its refusals of a wrong command line (exit status 2, nothing sent).
source "$(dirname "$0")/common.sh" "$@"

expect '^Usage: paxctl ' --help
for word in info move jog stop status watch in out var setting download upload bus demo path \
            --connect --serial --baud --timeout --trace --abs --wait --now --float --type \
            --interval --count --sim --time-scale; do
  grep -Eq -- "^  $word( |$)" <<<"$OUT" || fail "--help does not explain $word"
done

refuse 2 'no command given'
refuse 2 'unknown command "fly"' fly
refuse 2 'usage: paxctl move AXIS DIST' move 0
refuse 2 'AXIS must be a whole number from 0 to 65535, not "-1"' move -1 5
refuse 2 'DIST must be a finite number, not "far"' move 0 far
refuse 2 'DIR must be' jog 0 up
refuse 2 'LEVEL must be a whole number from 0 to 1, not "2"' out 1 2
refuse 2 'var takes get or set' var put x
refuse 2 '--now has no meaning for info' info --now
refuse 2 '--connect and --serial exclude each other' --connect 127.0.0.1 --serial /dev/null info
refuse 2 '--interval must be a whole number from 50 to 60000' watch --interval 10
refuse 2 'cannot read .*missing' download "$WORK/missing" x
# The demo stops with a clear message when it cannot run the virtual controller.
refuse 1 'cannot run the virtual controller .*no-such-paxsim' demo --sim "$WORK/no-such-paxsim"
