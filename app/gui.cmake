# The pluckor window executable is defined here.
