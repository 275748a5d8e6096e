#!/bin/bash
# Two consoles play one online game on a talvexd of their own on a free loopback port: the host's plan and a joining
# console's, each headless in real time with a frame limit. Both must see the game's phase go to 16 and to 32 and end
# with status 0. Every process is bounded in time and ended by this script.
#   TwoConsoles.sh GAME TALVEXD WORKDIR
set -u
game=$1
talvexd=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
printf 'world 1\n' > "$work/talvexd.cfg"

server_pid=
cleanup() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null
        wait "$server_pid" 2>/dev/null
    fi
}
trap cleanup EXIT

"$talvexd" --port 0 --config "$work/talvexd.cfg" > "$work/talvexd.log" 2>&1 &
server_pid=$!
port=
for _ in $(seq 1 100); do
    port=$(head -n 1 "$work/talvexd.log" 2>/dev/null)
    if [[ "$port" =~ ^[0-9]+$ ]]; then
        break
    fi
    port=
    sleep 0.1
done
if [ -z "$port" ]; then
    echo "talvexd gave no port:"
    cat "$work/talvexd.log"
    exit 1
fi

for role in host join; do
    printf 'role %s\nmode Team deathmatch\nlevel Test\nscript Test\nmission Test\ntime 5\nframes 900\nport %s\n' \
        "$role" "$port" > "$work/$role.plan"
    # The host's player waits for the joining console before it is ready.
    printf 'consoles 2\n' >> "$work/$role.plan"
done

timeout 150 "$game" --headless --online-plan="$work/host.plan" > "$work/host.log" 2>&1 &
host_pid=$!
# The host's world is made by its join: the joining console comes once the host has joined.
for _ in $(seq 1 200); do
    grep -q "joined world 1 as client 0" "$work/talvexd.log" && break
    sleep 0.1
done
timeout 150 "$game" --headless --online-plan="$work/join.plan" > "$work/join.log" 2>&1
join_status=$?
wait "$host_pid"
host_status=$?

failed=0
for role in host join; do
    status_var=${role}_status
    status=${!status_var}
    for expected in "The game's phase is 16" "The game's phase is 32" "Online game 1: " "ended after 1 turns and 1 games"; do
        if ! grep -q "$expected" "$work/$role.log"; then
            echo "The $role's output lacks \"$expected\""
            failed=1
        fi
    done
    if [ "$status" -ne 0 ]; then
        echo "The $role ended with status $status"
        failed=1
    fi
done
if ! grep -q "joined world 1 as client 1" "$work/talvexd.log"; then
    echo "The joining console did not join the host's world"
    failed=1
fi
if [ "$failed" -ne 0 ]; then
    for log in talvexd host join; do
        echo "--- $log"
        grep -v "^SoundPS2" "$work/$log.log" | tail -n 40
    done
    exit 1
fi
grep -h "The game's phase\|Online game 1" "$work/host.log" "$work/join.log"
echo "Both consoles played the game through its phases and ended well"
