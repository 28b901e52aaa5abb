# The Qt window library is defined here.
