# The two everyday commands: `make run` searches the bundled sample universe,
# `make test` builds everything and runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test clean fuzz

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

# Fuzzes every input path under the sanitizers for FUZZ_SECONDS seconds
# each (default 60); needs afl++. See fuzz/run.
fuzz:
	fuzz/run

clean:
	rm -rf $(BUILD_DIR)
