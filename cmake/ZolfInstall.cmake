# Install rules and packaging (being written).
