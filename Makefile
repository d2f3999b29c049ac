# The two everyday commands: `make run` searches the bundled sample universe,
# `make test` builds everything and runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test bench clean

all: build

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Searches the 5000-sector sample for bubbles of 6 to 25 sectors and writes
# the report to build/bubbles.lst.
run: build
	cd $(BUILD_DIR) && ./zarnook /m6 /x25 /n5000 /s../examples/sectors.txt /obubbles.lst

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Times whole runs of five workloads against their load-only floors on
# generated 65535- and 16384-sector universes (kept in build-bench).
bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build build-bench -j $(JOBS) --target zarnook genuniverse runbench
	build-bench/tools/runbench build-bench

clean:
	rm -rf $(BUILD_DIR)
